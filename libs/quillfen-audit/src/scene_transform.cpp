// Frames and scales as a scene's nodes carry them, mended where the stored values cannot
// place anything, and the node transforms built from them.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "quillfen/audit/scene.hpp"

namespace quillfen::audit {

namespace {

// Below this length a quaternion's direction is noise: it is taken as the identity.
constexpr double kMinQuaternionLength = 1e-6;

}  // namespace

MendedFrame node_frame(const dat::graphics::Frame& frame) {
  MendedFrame result;
  std::vector<std::string> mended;
  const auto& o = frame.origin;
  if (std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z)) {
    result.frame.translation = {o.x, o.y, o.z};
  } else {
    mended.push_back(fmt::format("origin ({}, {}, {}) is not finite: set to (0, 0, 0)", o.x, o.y, o.z));
  }
  const auto& q = frame.orientation;
  const double w = q.w;
  const double x = q.x;
  const double y = q.y;
  const double z = q.z;
  if (!std::isfinite(w) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
    mended.push_back(fmt::format("quaternion ({}, {}, {}, {}) is not finite: set to the identity", q.w, q.x, q.y, q.z));
  } else {
    // In double, where the squares of any float are finite.
    const double length = std::sqrt(w * w + x * x + y * y + z * z);
    if (length < kMinQuaternionLength) {
      mended.push_back(
          fmt::format("quaternion ({}, {}, {}, {}) is shorter than 1e-6: set to the identity", q.w, q.x, q.y, q.z));
    } else {
      result.frame.rotation = {static_cast<float>(x / length), static_cast<float>(y / length),
                               static_cast<float>(z / length), static_cast<float>(w / length)};
    }
  }
  for (std::size_t i = 0; i < mended.size(); ++i) result.mended += (i == 0 ? "" : "; ") + mended[i];
  return result;
}

MendedScale node_scale(const std::array<float, 3>& scale) {
  const bool usable = std::all_of(scale.begin(), scale.end(), [](float s) { return std::isfinite(s) && s != 0.0f; });
  if (usable) return {scale, ""};
  return {{1.0f, 1.0f, 1.0f},
          fmt::format("scale ({}, {}, {}) has a zero or non-finite component: set to (1, 1, 1)", scale[0], scale[1],
                      scale[2])};
}

Transform node_transform(const NodeFrame& frame, const std::optional<std::array<float, 3>>& scale) {
  const double x = frame.rotation[0];
  const double y = frame.rotation[1];
  const double z = frame.rotation[2];
  const double w = frame.rotation[3];
  // The rotation matrix of a unit quaternion.
  const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  Transform t{};
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t col = 0; col < 3; ++col) t[row][col] = r[row][col] * (scale ? double{(*scale)[col]} : 1.0);
    t[row][3] = frame.translation[row];
  }
  return t;
}

Transform compose(const Transform& outer, const Transform& inner) {
  Transform t{};
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      double sum = col == 3 ? outer[row][3] : 0.0;
      for (std::size_t k = 0; k < 3; ++k) sum += outer[row][k] * inner[k][col];
      t[row][col] = sum;
    }
  }
  return t;
}

std::array<double, 3> transform_point(const Transform& t, const std::array<float, 3>& p) {
  std::array<double, 3> out{};
  for (std::size_t row = 0; row < 3; ++row) {
    out[row] = t[row][0] * p[0] + t[row][1] * p[1] + t[row][2] * p[2] + t[row][3];
  }
  return out;
}

std::array<double, 3> transform_normal(const Transform& t, const std::array<float, 3>& n) {
  // The inverse transpose up to a factor: the cofactor matrix, whose direction is all a
  // normal needs (and which exists for a flattening transform too).
  const auto cof = [&t](std::size_t row, std::size_t col) {
    const std::size_t r1 = (row + 1) % 3;
    const std::size_t r2 = (row + 2) % 3;
    const std::size_t c1 = (col + 1) % 3;
    const std::size_t c2 = (col + 2) % 3;
    return t[r1][c1] * t[r2][c2] - t[r1][c2] * t[r2][c1];
  };
  // A mirroring transform (a negative scale) turns the cofactors' direction round.
  const double det = t[0][0] * cof(0, 0) + t[0][1] * cof(0, 1) + t[0][2] * cof(0, 2);
  const double sign = det < 0.0 ? -1.0 : 1.0;
  std::array<double, 3> out{};
  for (std::size_t row = 0; row < 3; ++row) out[row] = sign * (cof(row, 0) * n[0] + cof(row, 1) * n[1] + cof(row, 2) * n[2]);
  const double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  if (!(length > 0.0) || !std::isfinite(length)) return {0.0, 0.0, 1.0};
  for (double& value : out) value /= length;
  return out;
}

}  // namespace quillfen::audit
