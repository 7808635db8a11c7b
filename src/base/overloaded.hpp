#pragma once
// One callable made of several lambdas, each taking one alternative of a variant:
// `std::visit(Overloaded{[](const A&) {...}, [](const B&) {...}}, value)`.

namespace zarn {

template <typename... Cases>
struct Overloaded : Cases... {
  using Cases::operator()...;
};
template <typename... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

}  // namespace zarn
