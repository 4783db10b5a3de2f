// The names of the diff's classes, as its documents and console write them.
#include "quillfen/audit/diff_classes.hpp"

namespace quillfen::audit {

// A value that no case names is written as "unchanged".
std::string_view change_class_name(ChangeClass change) {
  switch (change) {
    case ChangeClass::Added: return "added";
    case ChangeClass::Removed: return "removed";
    case ChangeClass::Changed: return "changed";
    case ChangeClass::Unchanged: return "unchanged";
  }
  return "unchanged";
}

// Beyond the change classes, surfaces add repacked, now-failing and fixed, with hyphenated
// lowercase names; any other value reads "unchanged".
std::string_view surface_class_name(SurfaceClass change) {
  switch (change) {
    case SurfaceClass::Added: return "added";
    case SurfaceClass::Removed: return "removed";
    case SurfaceClass::Changed: return "changed";
    case SurfaceClass::Repacked: return "repacked";
    case SurfaceClass::NowFailing: return "now-failing";
    case SurfaceClass::Fixed: return "fixed";
    case SurfaceClass::Unchanged: return "unchanged";
  }
  return "unchanged";
}

}  // namespace quillfen::audit
