// Thumbnails in atlases, shared by the report and the diff's page: where thumbnail n lies
// in the layout the page's data script carries (tool-support/thumbnail_atlas.hpp).
'use strict';

(function (Q) {
  // Thumbnail `n` of layout `T` as the inline style of an element `scale` times its
  // sampled size: its cell of the atlas, inside the cell's border, with the whole atlas
  // enlarged as much. null for a negative number (no thumbnail).
  Q.atlasThumbStyle = (T, n, scale) => {
    if (n < 0) return null;
    const within = n % T.per_atlas;
    const cell = T.cell * scale;
    const x = (within % T.columns) * cell + T.gutter * scale;
    const y = Math.floor(within / T.columns) * cell + T.gutter * scale;
    const size = T.edge * scale;
    const atlas = T.atlases[Math.floor(n / T.per_atlas)];
    return `background-image:url("${atlas}");background-size:${T.columns * cell}px auto;` +
      `background-position:-${x}px -${y}px;width:${size}px;height:${size}px`;
  };
})(window.Quillfen);
