// Public IPv4 addresses: dotted quads outside the private, reserved and documentation networks.

#include <algorithm>
#include <array>
#include <optional>

#include "shield/rules/rules.hpp"

namespace zarn::shield::rules {
namespace {

using Quad = std::array<int, 4>;

constexpr size_t kMaxGroupDigits = 3;
constexpr int kMaxOctet = 255;
constexpr int kMinWideOctet = 10;  // at least two octets this large, or it is a version number
constexpr size_t kMinWideOctets = 2;

struct Network {
  Quad prefix;
  size_t octets;  // how many of `prefix` must match
};
// Besides 0, 10, 127 and 224 up, which the first octet alone settles.
constexpr std::array<Network, 5> kNotPublic = {{
    {{169, 254, 0, 0}, 2},
    {{192, 168, 0, 0}, 2},
    {{192, 0, 2, 0}, 3},
    {{198, 51, 100, 0}, 3},
    {{203, 0, 113, 0}, 3},
}};
constexpr int kMulticastFrom = 224;

// Reads four dot-separated groups of 1 to 3 digits from `pos`, leaving `pos` where reading stopped.
std::optional<Quad> read_quad(std::string_view s, size_t& pos) {
  Quad quad{};
  for (size_t group = 0; group < quad.size(); ++group) {
    if (group > 0) {
      if (pos + 1 >= s.size() || s[pos] != '.' || !is_digit(s[pos + 1])) return std::nullopt;
      ++pos;
    }
    size_t start = pos;
    for (; pos < s.size() && is_digit(s[pos]); ++pos) {
      if (pos - start == kMaxGroupDigits) return std::nullopt;
      quad[group] = quad[group] * 10 + digit_value(s[pos]);
    }
  }
  if (!right_boundary(s, pos)) return std::nullopt;
  return quad;
}

bool is_public(const Quad& q) {
  size_t wide = 0;
  for (int octet : q) {
    if (octet > kMaxOctet) return false;
    if (octet >= kMinWideOctet) ++wide;
  }
  if (wide < kMinWideOctets) return false;
  if (q[0] == 0 || q[0] == 10 || q[0] == 127 || q[0] >= kMulticastFrom) return false;
  if (q[0] == 172 && q[1] >= 16 && q[1] <= 31) return false;
  for (const Network& n : kNotPublic) {
    bool inside = true;
    for (size_t i = 0; i < n.octets; ++i) inside = inside && q[i] == n.prefix[i];
    if (inside) return false;
  }
  return true;
}

}  // namespace

void find_public_ips(std::string_view s, Findings& out) {
  for (size_t p = 0; p < s.size();) {
    if (!is_digit(s[p]) || !(left_boundary(s, p) || s[p - 1] == 'v')) {
      ++p;
      continue;
    }
    size_t end = p;
    std::optional<Quad> quad = read_quad(s, end);
    if (quad && is_public(*quad)) record(out, p, end, FindingKind::PublicIp);
    p = std::max(end, p + 1);
  }
}

}  // namespace zarn::shield::rules
