// The Costs view's treemap layout from d3-hierarchy, bundled by esbuild into the classic
// script js/treemap_layout.js: a squarified treemap of a tree of {name, value, children}.
import { hierarchy, treemap, treemapSquarify } from 'd3-hierarchy';

// Each rectangle of the tree laid out in width x height: {name, path (the names from the
// root), value, depth, x0, y0, x1, y1, leaf}, the root first, parents before children.
function layout(tree, width, height, padding) {
  const root = hierarchy(tree).sum((node) => (node.children ? 0 : node.value))
    .sort((a, b) => b.value - a.value || (a.data.name < b.data.name ? -1 : 1));
  treemap().tile(treemapSquarify).size([width, height]).paddingInner(padding).paddingTop((node) => (node.depth === 0 ? 0 : padding * 6))
    .round(true)(root);
  return root.descendants().map((node) => ({
    name: node.data.name,
    path: node.ancestors().reverse().map((a) => a.data.name),
    value: node.value,
    depth: node.depth,
    leaf: !node.children,
    x0: node.x0, y0: node.y0, x1: node.x1, y1: node.y1,
  }));
}

window.QuillfenTreemapLayout = { layout };
