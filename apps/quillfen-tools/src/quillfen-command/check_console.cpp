// The lines name a finding's landblocks, a few of them: a common record has thousands.
#include "quillfen-command/check_console.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace quillfen::cmd {
namespace {

using audit::CheckReport;
using audit::CheckRule;
using audit::Finding;
using audit::Severity;

// A finding's line shows at most three landblock keys; the rest are only counted.
constexpr std::size_t kKeysShown = 3;

// Only exactly 1 takes the singular, so 0 reads "0 errors".
std::string plural(std::uint64_t n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

// Returns an empty string when the finding has no landblocks. For example, keys A9B4, A9B5, A9B6,
// A9B7 and A9B8 give " (landblocks 0xA9B4, 0xA9B5, 0xA9B6 and 2 more)", and the single key 00FF
// gives " (landblock 0x00FF)".
std::string landblocks_text(const Finding& finding) {
  if (finding.landblocks.empty()) return "";
  std::string text = " (landblock";
  if (finding.landblocks.size() > 1) text += 's';
  for (std::size_t i = 0; i < finding.landblocks.size() && i < kKeysShown; ++i) {
    text += fmt::format("{}0x{:04X}", i == 0 ? " " : ", ", finding.landblocks[i]);
  }
  if (finding.landblocks.size() > kKeysShown) text += fmt::format(" and {} more", finding.landblocks.size() - kKeysShown);
  return text + ")";
}

// The findings of `rule` in the order the console shows them: the document's, but the
// duplicate groups that waste the most bytes first.
std::vector<const Finding*> shown_order(const CheckReport& report, CheckRule rule) {
  std::vector<const Finding*> findings;
  for (const Finding& finding : report.findings) {
    if (finding.rule == rule) findings.push_back(&finding);
  }
  // A finding without wasted_bytes counts as 0. stable_sort keeps the report's order among equal
  // values, so those findings stay in report order after the ones with wasted bytes.
  std::stable_sort(findings.begin(), findings.end(), [](const Finding* a, const Finding* b) {
    return a->wasted_bytes.value_or(0) > b->wasted_bytes.value_or(0);
  });
  return findings;
}

// "rule:" and the first findings of `rule` that `keep` admits, or nothing for none.
template <class Keep>
void append_first_findings(std::vector<std::string>& lines, const CheckReport& report, CheckRule rule, Keep keep) {
  std::size_t shown = 0;
  std::size_t more = 0;
  for (const Finding* in_order : shown_order(report, rule)) {
    const Finding& finding = *in_order;
    if (!keep(finding)) continue;
    // Admitted findings past kFirstFindings are only counted. For example, 8 admitted findings
    // give 5 lines and "  ... and 3 more".
    if (shown == kFirstFindings) {
      ++more;
      continue;
    }
    // The rule's heading is pushed together with its first admitted finding, so a rule with no
    // admitted finding adds no line at all.
    if (shown == 0) lines.push_back(fmt::format("{}:", audit::rule_name(rule)));
    lines.push_back(fmt::format("  {}: {}{}", audit::severity_name(finding.severity), audit::describe_finding(finding),
                                landblocks_text(finding)));
    ++shown;
  }
  if (more > 0) lines.push_back(fmt::format("  ... and {} more", more));
}

}  // namespace

std::vector<std::string> check_summary_lines(const CheckReport& report) {
  std::vector<std::string> lines;
  lines.push_back(fmt::format("Findings: {}, {}, {}", plural(report.count(Severity::Error), "error", "errors"),
                              plural(report.count(Severity::Warning), "warning", "warnings"),
                              fmt::format("{} info", report.count(Severity::Info))));
  for (const CheckRule rule : audit::check_rules()) {
    // Indexed by each severity's enum value: one slot per severity.
    std::array<std::uint64_t, 3> by_severity{};
    for (const Finding& finding : report.findings) {
      if (finding.rule == rule) ++by_severity[static_cast<std::size_t>(finding.severity)];
    }
    std::string split;
    for (const Severity severity : {Severity::Error, Severity::Warning, Severity::Info}) {
      const std::uint64_t n = by_severity[static_cast<std::size_t>(severity)];
      if (n == 0) continue;
      // Only nonzero severities are listed. For example, 2 errors and 1 info give brackets holding
      // two entries, each a count followed by severity_name; a rule with no findings gets no
      // brackets.
      split += fmt::format("{}{} {}", split.empty() ? " (" : ", ", n, audit::severity_name(severity));
    }
    if (!split.empty()) split += ')';
    // Every rule gets a line, even with a count of 0. The rule name is padded to 22 columns and
    // the count is right-aligned in 7.
    lines.push_back(fmt::format("  {:<22} {:>7}{}", audit::rule_name(rule), report.count(rule), split));
  }
  for (const CheckRule rule : audit::check_rules()) {
    append_first_findings(lines, report, rule, [](const Finding&) { return true; });
  }
  return lines;
}

// These are the same per-rule blocks as the second half of the summary, limited to errors and with
// no counts line. A report without error findings gives an empty list.
std::vector<std::string> check_error_lines(const CheckReport& report) {
  std::vector<std::string> lines;
  for (const CheckRule rule : audit::check_rules()) {
    append_first_findings(lines, report, rule, [](const Finding& f) { return f.severity == Severity::Error; });
  }
  return lines;
}

}  // namespace quillfen::cmd
