// tests/case_names.h: table-driven cases print as their names, so that a parameterised test is listed
// (by CTest too) with the name of its case rather than followed by the case's raw bytes. A test file
// brings the printer into the namespace of its case records with `using TaloCaseNames::PrintTo;` and
// names the instances of a suite after its cases with
//     INSTANTIATE_TEST_SUITE_P(Prefix, Suite, testing::ValuesIn(kCases), TaloCaseNames::CaseName());
#pragma once
#include <ostream>
#include <string>

namespace TaloCaseNames {

// Constrained, so that it is preferred over the test library's own printer of any value.
template <typename Case>
requires requires(const Case& c, std::ostream& os) {
    os << c.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The name generator of a parameterised suite whose cases carry a `name`.
struct CaseName {
    template <typename Info> std::string operator()(const Info& info) const { return info.param.name; }
};

} // namespace TaloCaseNames
