// The bounds on the work of a run over a world, and the error of a run past them: one
// pair for the world audit, the diff, the surfaces landblocks reach and the check.
#pragma once

#include <cstdint>
#include <string>

namespace quillfen::audit {

// Bounds on the work that grows with landblocks times what they reach. One step is one
// model id placed, one SetupModel part or one surface id a landblock's models and cells
// name (in the check: one root of a landblock looked at, or one flagged record carried up
// a reference); one pair is one surface of one landblock, after repeats are dropped (in
// the check: one landblock or surface listed in a finding). The full-scale sample world
// takes 12.8 million steps and holds 8.6 million pairs; the limits leave room for worlds
// twenty and eight times as dense, and stop a forged world whose every landblock leads
// to thousands of broken records. A finding costs about a hundred bytes however small the
// bytes that gave it, so the check bounds their number too.
struct AuditLimits {
  std::uint64_t max_findings = std::uint64_t{1} << 22;  // the check only
  std::uint64_t max_steps = std::uint64_t{1} << 28;
  std::uint64_t max_pairs = std::uint64_t{1} << 26;
};
using DiscoveryLimits = AuditLimits;
using CheckLimits = AuditLimits;

// A run that could not be held: it needs, finds or reaches more than the limits allow.
struct AuditError {
  enum class Kind : std::uint8_t { TooManyFindings, TooManySteps, TooManyPairs };
  Kind kind = Kind::TooManySteps;
  std::string message;
};
using WorldAuditError = AuditError;
using CheckError = AuditError;

}  // namespace quillfen::audit
