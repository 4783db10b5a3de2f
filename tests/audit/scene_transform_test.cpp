// Frames and scales as nodes carry them (normalised, reordered, mended with what was
// mended), and the transforms that place a mesh: points, normals, composition.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "quillfen/audit/scene.hpp"

namespace quillfen::audit {
namespace {

using common::Quaternion;
using common::Vector3;
// Non-finite inputs for the cases that must be mended rather than propagated.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Stored frames hold quaternions as (w, x, y, z) and NodeFrame rotations as (x, y, z, w). For
// example, stored (0, 0, 0, 2) is z = 2, normalised to (0, 0, 1, 0), and (3, 3, 0, 0) has length
// 3√2, giving (h, 0, 0, h). Lengths below 1e-6 become the identity, but 2e-6 normalises to y = 1.
// A 3e38 component still normalises, even though its square overflows float. When both the origin
// and the quaternion are mended, the origin's message comes first and the two are joined by "; ".
TEST(SceneTransform, NodeFramesAreNormalisedOrMended) {
  struct Case {
    const char* name;
    dat::graphics::Frame stored;
    NodeFrame expected;
    std::string mended;
  };
  const float h = static_cast<float>(std::sqrt(0.5));
  const Case cases[] = {
      {"identity", {{1, 2, 3}, {1, 0, 0, 0}}, {{1, 2, 3}, {0, 0, 0, 1}}, ""},
      {"w, x, y, z becomes x, y, z, w", {{0, 0, 0}, {0, 0, 0, 2}}, {{0, 0, 0}, {0, 0, 1, 0}}, ""},
      {"normalised", {{0, 0, 0}, {3, 3, 0, 0}}, {{0, 0, 0}, {h, 0, 0, h}}, ""},
      {"a huge quaternion is normalised too", {{0, 0, 0}, {3e38f, 0, 0, 0}}, {{0, 0, 0}, {0, 0, 0, 1}}, ""},
      {"zero", {{5, 0, 0}, {0, 0, 0, 0}}, {{5, 0, 0}, {0, 0, 0, 1}},
       "quaternion (0, 0, 0, 0) is shorter than 1e-6: set to the identity"},
      {"shorter than 1e-6", {{0, 0, 0}, {0, 5e-7f, 0, 0}}, {{0, 0, 0}, {0, 0, 0, 1}},
       "quaternion (0, 5e-07, 0, 0) is shorter than 1e-6: set to the identity"},
      {"just long enough", {{0, 0, 0}, {0, 0, 2e-6f, 0}}, {{0, 0, 0}, {0, 1, 0, 0}}, ""},
      {"not finite", {{0, 0, 0}, {1, kNaN, 0, 0}}, {{0, 0, 0}, {0, 0, 0, 1}},
       "quaternion (1, nan, 0, 0) is not finite: set to the identity"},
      {"a non-finite origin", {{1, kInf, 2}, {1, 0, 0, 0}}, {{0, 0, 0}, {0, 0, 0, 1}},
       "origin (1, inf, 2) is not finite: set to (0, 0, 0)"},
      {"both, in one", {{kNaN, 0, 0}, {0, 0, 0, 0}}, {{0, 0, 0}, {0, 0, 0, 1}},
       "origin (nan, 0, 0) is not finite: set to (0, 0, 0); quaternion (0, 0, 0, 0) is shorter than 1e-6: set to the "
       "identity"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Translations are compared exactly, since valid ones pass through unchanged; rotations use
    // FLOAT_EQ because normalising rounds.
    const MendedFrame got = node_frame(c.stored);
    EXPECT_EQ(got.frame.translation, c.expected.translation);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(got.frame.rotation[k], c.expected.rotation[k]);
    EXPECT_EQ(got.mended, c.mended);
  }
}

// Negative components, mirrors included, are kept. Any zero component, -0 included, or any NaN or
// infinity resets the whole scale to (1, 1, 1), not just that component.
TEST(SceneTransform, ScalesWithAZeroOrNonFiniteComponentAreOne) {
  struct Case {
    std::array<float, 3> stored;
    std::array<float, 3> expected;
    bool mended;
  };
  const Case cases[] = {
      {{2, 3, 0.5f}, {2, 3, 0.5f}, false}, {{-1, 1, 1}, {-1, 1, 1}, false}, {{1, 0, 1}, {1, 1, 1}, true},
      {{1, 1, -0.0f}, {1, 1, 1}, true},    {{kNaN, 2, 2}, {1, 1, 1}, true}, {{2, 2, kInf}, {1, 1, 1}, true},
  };
  for (const Case& c : cases) {
    const MendedScale got = node_scale(c.stored);
    EXPECT_EQ(got.scale, c.expected);
    EXPECT_EQ(got.mended.empty(), !c.mended) << got.mended;
  }
  // The message quotes the scale as stored, before the reset.
  EXPECT_EQ(node_scale({1, 0, 1}).mended, "scale (1, 0, 1) has a zero or non-finite component: set to (1, 1, 1)");
}

// Compares component by component within 1e-6 and names the component that fails.
void expect_near(const std::array<double, 3>& got, const std::array<double, 3>& expected) {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], expected[k], 1e-6) << "component " << k;
}

// A quarter turn about z (stored w, x, y, z), then a translation; a scale applies first.
TEST(SceneTransform, NodeTransformsScaleRotateThenTranslate) {
  const float h = static_cast<float>(std::sqrt(0.5));
  // Stored (h, 0, 0, h) is a quarter turn about z: (1, 0, 0) turns to (0, 1, 0), and adding (10,
  // 20, 30) gives (10, 21, 30).
  const NodeFrame quarter = node_frame({{10, 20, 30}, {h, 0, 0, h}}).frame;
  expect_near(transform_point(node_transform(quarter), {1, 0, 0}), {10, 21, 30});
  // (1, 1, 1) scaled becomes (2, 3, 4), the turn gives (-3, 2, 4), and adding the translation
  // gives (7, 22, 34), so the scale applies before the rotation.
  expect_near(transform_point(node_transform(quarter, std::array<float, 3>{2, 3, 4}), {1, 1, 1}), {7, 22, 34});

  // A part at (1, 0, 0) in a placement turned a quarter: the part lands at (0, 1, 0) from it.
  const Transform part = node_transform(node_frame({{1, 0, 0}, {1, 0, 0, 0}}).frame);
  expect_near(transform_point(compose(node_transform(quarter), part), {0, 0, 0}), {10, 21, 30});
}

// Normals follow the inverse transpose: under a non-uniform scale a slanted face's normal
// tilts the other way; a mirror keeps normals pointing out of the mirrored face.
TEST(SceneTransform, NormalsFollowTheInverseTranspose) {
  // A default NodeFrame is used here as the identity, so only the scale acts.
  const NodeFrame identity;
  const float r = static_cast<float>(std::sqrt(0.5));
  const Transform stretched = node_transform(identity, std::array<float, 3>{2, 1, 1});
  const double n = std::sqrt(0.25 + 1.0);
  // The inverse transpose divides by the scale: (r, r, 0) becomes (r/2, r, 0), which normalised is
  // (0.5, 1, 0)/√1.25, tilted toward y while the face itself stretches along x.
  expect_near(transform_normal(stretched, {r, r, 0}), {0.5 / n, 1.0 / n, 0});

  const Transform mirrored = node_transform(identity, std::array<float, 3>{1, 1, -1});
  // A negative z scale flips the +z normal to -z.
  expect_near(transform_normal(mirrored, {0, 0, 1}), {0, 0, -1});

  const float h = static_cast<float>(std::sqrt(0.5));
  const Transform quarter = node_transform(node_frame({{5, 5, 5}, {h, 0, 0, h}}).frame);
  // Normals ignore the translation (5, 5, 5) and only turn, so (1, 0, 0) becomes (0, 1, 0).
  expect_near(transform_normal(quarter, {1, 0, 0}), {0, 1, 0});
}

}  // namespace
}  // namespace quillfen::audit
