// Drives `zarn-core mcp` with the official MCP client over standard input and output.
//
//   node official_client.mjs ZARN_CORE REPO
//
// REPO is an indexed git repository holding src/auth.py (see mcp_official_client_test.cpp). Fails, with a
// message, on any protocol error or failed check. Starts the repository's daemon for the proxy's part and
// stops it again.
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { execFileSync } from 'node:child_process';
import { writeFileSync, readFileSync } from 'node:fs';
import assert from 'node:assert/strict';

const [zarn, repo] = process.argv.slice(2);

async function connect(extraEnv = {}) {
  const transport = new StdioClientTransport({
    command: zarn,
    args: ['mcp'],
    cwd: repo,
    env: { ...process.env, ...extraEnv },
    stderr: 'ignore',
  });
  const client = new Client({ name: 'zarn-e2e', version: '1.0.0' });
  await client.connect(transport);
  return client;
}

// A tool's answer: its text and whether the tool failed. A protocol error throws from callTool.
async function call(client, name, args) {
  const result = await client.callTool({ name, arguments: args });
  assert.ok(Array.isArray(result.content) && result.content.length === 1, `${name}: one content item`);
  assert.equal(result.content[0].type, 'text', `${name}: text content`);
  return { text: result.content[0].text, failed: result.isError === true };
}

const compact = await connect({ ZARN_ALL_TOOLS: '' });
assert.deepEqual(await compact.ping(), {});
const defaults = (await compact.listTools()).tools.map((t) => t.name);
assert.deepEqual(defaults, ['run_pipeline', 'verify_done', 'get_skeleton', 'expand_zarn_ref']);
await compact.close();

const client = await connect({ ZARN_ALL_TOOLS: ' On ' });
await client.ping();
const tools = (await client.listTools()).tools;
assert.equal(tools.length, 15);
for (const tool of tools) assert.equal(tool.inputSchema.type, 'object', `${tool.name}: object schema`);

const args = {
  run_pipeline: { task: 'How does validate_token work?' },
  get_context_capsule: { query: 'validate_token' },
  get_impact_graph: { symbol_fqn: 'src/auth.py::validate_token', depth: 2 },
  search_logic_flow: { start: 'src/api.py::handle', end: 'src/auth.py::validate_token' },
  verify_done: {},
  get_skeleton: { files: ['src/auth.py'] },
  index_status: {},
  index_incremental: { files: ['src/auth.py'] },
  pr_impact: { base: 'HEAD' },
  workspace_setup: { workspace_root: repo, detect_agents: false },
  get_session_context: {},
  search_memory: { query: 'validate_token' },
  save_observation: { content: 'validate_token accepts only tokens of 16 characters or more' },
  expand_zarn_ref: { hash: '000000000000' },
  submit_lsp_edges: { edges: [{ source_fqn: 'src/api.py::handle', target_fqn: 'src/auth.py::validate_token' }] },
};
for (const tool of tools) {
  assert.ok(tool.name in args, `no arguments for ${tool.name}`);
  const answer = await call(client, tool.name, args[tool.name]);
  console.log(`${tool.name}: ${answer.failed ? 'tool error' : 'ok'}`);
}

// The tools that hooks and commands call are left out of the list but answer all the same.
const unlisted = {
  prompt_hint: { prompt: 'please explain how handle calls validate_token in src/auth.py today' },
  file_dependents: { file_path: 'src/auth.py' },
  get_file_symbols: { path: 'src/auth.py' },
  shield_scan: {},
  get_token_savings: {},
  savings_ledger: {},
};
for (const [name, toolArgs] of Object.entries(unlisted)) {
  assert.ok(!tools.some((tool) => tool.name === name), `${name} is listed`);
  const answer = await call(client, name, toolArgs);
  assert.ok(!answer.failed, `${name}: ${answer.text}`);
}
assert.match((await call(client, 'file_dependents', unlisted.file_dependents)).text, /"file":"src\/api.py"/);

// A marker from the pipeline's answer expands to code.
const pipeline = await call(client, 'run_pipeline', { task: 'Change how validate_token checks the length' });
assert.ok(!pipeline.failed, pipeline.text);
const marker = pipeline.text.match(/\[V-REF:([0-9a-f]+)\]/);
assert.ok(marker, `no V-REF marker in the pipeline's answer:\n${pipeline.text}`);
const expanded = await call(client, 'expand_zarn_ref', { hash: marker[1] });
assert.ok(!expanded.failed, expanded.text);
assert.match(expanded.text, /validate_token|def /);

// An observation linked to a symbol turns stale once that symbol's code changes and is indexed again.
const note = 'validate_token rejects short tokens; keep the limit in step with the issuer';
const saved = await call(client, 'save_observation', {
  content: note, type: 'decision', linked_symbols: ['src/auth.py::validate_token'],
});
assert.ok(!saved.failed, saved.text);
const file = `${repo}/src/auth.py`;
writeFileSync(file, readFileSync(file, 'utf8').replace('len(token) >= 16', 'len(token) >= 32'));
execFileSync(zarn, ['index', 'src/auth.py'], { cwd: repo, stdio: 'ignore' });
const found = await call(client, 'search_memory', { query: 'validate_token short tokens issuer' });
assert.ok(!found.failed, found.text);
assert.ok(found.text.includes(note), `the observation is not found:\n${found.text}`);
assert.match(found.text, /"stale":true|stale \(code changed\)/, `not stale:\n${found.text}`);

await client.close();

// Through the daemon: `mcp --proxy` relays to it, and a daemon that stops turns calls into tool errors while
// the connection lives on.
execFileSync(zarn, ['daemon-cmd', 'start'], { cwd: repo, stdio: 'ignore' });
try {
  const transport = new StdioClientTransport({
    command: zarn, args: ['mcp', '--proxy'], cwd: repo, env: { ...process.env, ZARN_ALL_TOOLS: '1' }, stderr: 'ignore',
  });
  const proxied = new Client({ name: 'zarn-e2e-proxy', version: '1.0.0' });
  await proxied.connect(transport);
  const served = await call(proxied, 'index_status', {});
  assert.ok(!served.failed, served.text);
  execFileSync(zarn, ['daemon-cmd', 'stop'], { cwd: repo, stdio: 'ignore' });
  const orphaned = await call(proxied, 'index_status', {});
  assert.ok(orphaned.failed, `a call after the daemon stopped did not fail:\n${orphaned.text}`);
  await proxied.ping();
  await proxied.close();
} finally {
  try { execFileSync(zarn, ['daemon-cmd', 'stop'], { cwd: repo, stdio: 'ignore' }); } catch {}
}
console.log('done');
