#pragma once
// Sets or unsets one environment variable for a scope, then puts back what was there.

#include <cstdlib>
#include <optional>
#include <string>

namespace zarn::testing {

class EnvOverride {
public:
  EnvOverride(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  ~EnvOverride() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace zarn::testing
