// The world map on a canvas that zooms and pans. The view is the map point at the
// canvas's centre (x, y, in cells: column = key >> 8, row = 255 - (key & 0xFF)) and the
// zoom z (CSS pixels a cell). The map picture is drawn without smoothing, so a landblock
// stays a crisp square at any zoom; the landblock borders show once a cell is large
// enough. Input: the wheel (and a touchpad's pinch), dragging, pinching with two fingers,
// and keys (+ and - zoom, the arrows pan, 0 fits, Enter opens the landblock at the
// centre). The view carries its state in data-x, data-y and data-z for the page's tests.
'use strict';

(function (Q) {
  const GRID_FROM = 8;          // CSS pixels a cell from which the borders are drawn
  const MAX_ZOOM = 256;         // a landblock as large as a texture
  const MAX_FIT_ZOOM = 96;      // a world of one landblock is not blown up to the window
  const KEY_ZOOM = 1.5;
  const WHEEL_PIXELS_PER_DOUBLING = 200;   // a mouse wheel's notch is 100: 1.41 times
  const PINCH_PIXELS_PER_DOUBLING = 100;   // a touchpad pinch comes as small ctrl+wheel steps
  const DRAG_SLOP = 4;          // CSS pixels a press may move and still be a click
  const KEY_PAN_PIXELS = 48;    // an arrow moves at least a cell, or about this far
  const OUTSIDE = '#30333c';    // beyond the edge of the world

  function cellsOf() { return Q.report.map.cells; }

  // The map cell of a landblock key and back.
  Q.keyCell = (key) => Q.mapKeyCell(cellsOf(), key);
  Q.cellKey = (x, y) => Q.mapCellKey(cellsOf(), x, y);

  // The cells the audited landblocks span, with a margin of a tenth (at least a cell) on
  // each side; the whole map when nothing was audited.
  Q.mapExtent = () => {
    const cells = cellsOf();
    const keys = Q.report.landblocks.key;
    if (keys.length === 0) return { x0: 0, y0: 0, x1: cells, y1: cells };
    let x0 = cells;
    let y0 = cells;
    let x1 = 0;
    let y1 = 0;
    for (const key of keys) {
      const cell = Q.keyCell(key);
      x0 = Math.min(x0, cell.x);
      y0 = Math.min(y0, cell.y);
      x1 = Math.max(x1, cell.x + 1);
      y1 = Math.max(y1, cell.y + 1);
    }
    const margin = Math.max(1, Math.ceil(Math.max(x1 - x0, y1 - y0) / 10));
    return { x0: x0 - margin, y0: y0 - margin, x1: x1 + margin, y1: y1 + margin };
  };

  // A view's numbers as the URL keeps them: two decimals are a hundredth of a cell.
  Q.mapViewParams = (view) => {
    const round = (value) => String(Math.round(value * 100) / 100);
    return { x: round(view.x), y: round(view.y), z: round(view.z) };
  };

  // The view the URL names; members that are absent or not numbers are left out.
  Q.parseMapView = (params) => {
    const view = {};
    for (const name of ['x', 'y', 'z']) {
      const value = params[name] === undefined ? NaN : Number(params[name]);
      if (Number.isFinite(value)) view[name] = value;
    }
    return view;
  };

  // options: interactive (zoom and pan; otherwise only pointing and clicking),
  // onPoint(key or null) as the pointer or the keys move over the map, onOpen(key or null)
  // on a click or Enter, onChange(view) after every change of the view.
  Q.MapView = class MapView {
    constructor(canvas, image, options) {
      this.canvas = canvas;
      this.image = image;
      this.options = options || {};
      this.extent = Q.mapExtent();
      this.width = 0;
      this.height = 0;
      this.view = null;
      this.wanted = null;      // the view asked for before the canvas had a size
      this.mark = null;        // the cell outlined: {x, y}
      this.marking = null;     // 'pointer' or 'keys': who put the mark there
      this.pointers = new Map();
      this.gesture = null;
      this.suppressClick = false;
      this.drawPending = false;
      this.imageReady = image.decode().catch(() => {}).then(() => this.requestDraw());
      this.resizeObserver = new ResizeObserver(() => this.resize());
      this.resizeObserver.observe(canvas);
      this.listen();
      this.resize();
    }

    dispose() { this.resizeObserver.disconnect(); }

    // --- The view -------------------------------------------------------------------

    fitView() {
      const e = this.extent;
      const z = Math.min(this.width / (e.x1 - e.x0), this.height / (e.y1 - e.y0), MAX_FIT_ZOOM);
      return { x: (e.x0 + e.x1) / 2, y: (e.y0 + e.y1) / 2, z };
    }

    minZoom() { return Math.min(this.fitView().z, Math.min(this.width, this.height) / cellsOf()) / 2; }

    // Sets the view, kept within the zoom's limits and with its centre on the map; a
    // member left out keeps its value (the fitted one at first).
    setView(next) {
      if (this.width === 0) {
        this.wanted = { ...this.wanted, ...next };
        return;
      }
      const base = this.view || this.fitView();
      const cells = cellsOf();
      const clamp = (value, low, high) => Math.min(high, Math.max(low, value));
      this.view = {
        x: clamp(next.x ?? base.x, 0, cells),
        y: clamp(next.y ?? base.y, 0, cells),
        z: clamp(next.z ?? base.z, this.minZoom(), MAX_ZOOM),
      };
      this.canvas.dataset.x = String(this.view.x);
      this.canvas.dataset.y = String(this.view.y);
      this.canvas.dataset.z = String(this.view.z);
      if (this.marking === 'keys') this.markCentre();
      this.requestDraw();
      if (this.options.onChange) this.options.onChange(this.view);
    }

    fit() { this.setView(this.fitView()); }

    // Zooms by `factor` keeping the map point under (px, py) where it is; CSS pixels from
    // the canvas's top left, its centre when left out.
    zoomAt(factor, px = this.width / 2, py = this.height / 2) {
      const at = this.pointAt(px, py);
      const z = Math.min(MAX_ZOOM, Math.max(this.minZoom(), this.view.z * factor));
      this.setView({ x: at.x - (px - this.width / 2) / z, y: at.y - (py - this.height / 2) / z, z });
    }

    panBy(dx, dy) { this.setView({ x: this.view.x - dx / this.view.z, y: this.view.y - dy / this.view.z }); }

    // The map point (in cells) under CSS pixel (px, py) of the canvas.
    pointAt(px, py) {
      const { x, y, z } = this.view;
      return { x: x + (px - this.width / 2) / z, y: y + (py - this.height / 2) / z };
    }

    cellAt(px, py) {
      const at = this.pointAt(px, py);
      const cell = { x: Math.floor(at.x), y: Math.floor(at.y) };
      return Q.cellKey(cell.x, cell.y) === null ? null : cell;
    }

    // --- Marking and opening --------------------------------------------------------

    setMark(cell, by) {
      const same = (a, b) => (a === null ? b === null : b !== null && a.x === b.x && a.y === b.y);
      this.marking = cell ? by : null;
      if (same(this.mark, cell)) return;
      this.mark = cell;
      this.requestDraw();
      if (this.options.onPoint) this.options.onPoint(cell ? Q.cellKey(cell.x, cell.y) : null);
    }

    markCentre() { this.setMark(this.cellAt(this.width / 2, this.height / 2), 'keys'); }

    // Opens the landblock of `cell`; null when the click was beyond the world's edge.
    open(cell) {
      if (this.options.onOpen) this.options.onOpen(cell ? Q.cellKey(cell.x, cell.y) : null);
    }

    // --- Input ----------------------------------------------------------------------

    // An event's position in CSS pixels from the top left of the drawing, inside the border.
    local(event) {
      const box = this.canvas.getBoundingClientRect();
      return { x: event.clientX - box.left - this.canvas.clientLeft, y: event.clientY - box.top - this.canvas.clientTop };
    }

    listen() {
      const canvas = this.canvas;
      const interactive = this.options.interactive;
      canvas.addEventListener('pointermove', (event) => this.pointerMove(event));
      canvas.addEventListener('pointerleave', () => {
        if (!this.gesture && this.marking === 'pointer') this.setMark(null);
      });
      canvas.addEventListener('click', (event) => {
        if (this.suppressClick) {
          this.suppressClick = false;
          return;
        }
        const at = this.local(event);
        this.open(this.cellAt(at.x, at.y));
      });
      if (!interactive) return;
      canvas.addEventListener('wheel', (event) => this.wheel(event), { passive: false });
      canvas.addEventListener('pointerdown', (event) => this.pointerDown(event));
      canvas.addEventListener('pointerup', (event) => this.pointerUp(event));
      canvas.addEventListener('pointercancel', (event) => this.pointerUp(event));
      canvas.addEventListener('keydown', (event) => this.key(event));
      canvas.addEventListener('focus', () => {
        if (canvas.matches(':focus-visible')) this.markCentre();
      });
      canvas.addEventListener('blur', () => {
        if (this.marking === 'keys') this.setMark(null);
      });
    }

    wheel(event) {
      event.preventDefault();
      const unit = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? this.height : 1;
      const perDoubling = event.ctrlKey ? PINCH_PIXELS_PER_DOUBLING : WHEEL_PIXELS_PER_DOUBLING;
      const at = this.local(event);
      this.zoomAt(2 ** (-(event.deltaY * unit) / perDoubling), at.x, at.y);
    }

    pointerDown(event) {
      if (event.pointerType === 'mouse' && event.button !== 0) return;
      try {
        this.canvas.setPointerCapture(event.pointerId);
      } catch (error) {
        // A pointer the browser does not track (a synthetic one) is followed uncaptured.
      }
      this.pointers.set(event.pointerId, this.local(event));
      this.startGesture(false);
    }

    // A drag with one pointer, a pinch with two; `moved` carries over when a pinch
    // becomes a drag, so lifting one finger never counts as a click.
    startGesture(moved) {
      const points = [...this.pointers.values()];
      if (points.length === 0) {
        this.gesture = null;
      } else if (points.length === 1) {
        this.gesture = { kind: 'drag', start: points[0], view: { ...this.view }, moved };
      } else {
        const [a, b] = points;
        const mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
        this.gesture = {
          kind: 'pinch', distance: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y)), z: this.view.z,
          anchor: this.pointAt(mid.x, mid.y), moved: true,
        };
      }
      this.canvas.classList.toggle('dragging', this.gesture !== null);
    }

    pointerMove(event) {
      const at = this.local(event);
      if (this.pointers.has(event.pointerId)) this.pointers.set(event.pointerId, at);
      const g = this.gesture;
      if (!g) {
        if (event.pointerType !== 'touch') this.setMark(this.cellAt(at.x, at.y), 'pointer');
        return;
      }
      if (g.kind === 'drag') {
        const dx = at.x - g.start.x;
        const dy = at.y - g.start.y;
        if (!g.moved && Math.hypot(dx, dy) > DRAG_SLOP) g.moved = true;
        if (g.moved) this.setView({ x: g.view.x - dx / g.view.z, y: g.view.y - dy / g.view.z });
        return;
      }
      const [a, b] = [...this.pointers.values()];
      const mid = { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
      const z = Math.min(MAX_ZOOM, Math.max(this.minZoom(), g.z * (Math.hypot(a.x - b.x, a.y - b.y) / g.distance)));
      this.setView({ x: g.anchor.x - (mid.x - this.width / 2) / z, y: g.anchor.y - (mid.y - this.height / 2) / z, z });
    }

    pointerUp(event) {
      if (!this.pointers.delete(event.pointerId)) return;
      const moved = this.gesture ? this.gesture.moved : false;
      if (moved) this.suppressClick = true;
      this.startGesture(moved);
      if (this.pointers.size === 0 && event.type === 'pointerup' && moved) {
        // The click that follows the end of a drag is not one.
        setTimeout(() => { this.suppressClick = false; }, 0);
      }
    }

    key(event) {
      if (event.altKey || event.ctrlKey || event.metaKey) return;
      const step = Math.max(1, Math.round(KEY_PAN_PIXELS / this.view.z)) * (event.shiftKey ? 5 : 1);
      const pans = { ArrowLeft: [-step, 0], ArrowRight: [step, 0], ArrowUp: [0, -step], ArrowDown: [0, step] };
      if (pans[event.key]) {
        const [dx, dy] = pans[event.key];
        this.marking = 'keys';
        this.setView({ x: this.view.x + dx, y: this.view.y + dy });
      } else if (event.key === '+' || event.key === '=') {
        this.zoomAt(KEY_ZOOM);
      } else if (event.key === '-' || event.key === '_') {
        this.zoomAt(1 / KEY_ZOOM);
      } else if (event.key === '0') {
        this.fit();
      } else if (event.key === 'Enter') {
        this.open(this.marking === 'keys' || !this.mark ? this.cellAt(this.width / 2, this.height / 2) : this.mark);
      } else {
        return;
      }
      event.preventDefault();
    }

    // --- Drawing --------------------------------------------------------------------

    resize() {
      const width = this.canvas.clientWidth;
      const height = this.canvas.clientHeight;
      if (width === 0 || height === 0) return;
      const dpr = window.devicePixelRatio || 1;
      this.canvas.width = Math.round(width * dpr);
      this.canvas.height = Math.round(height * dpr);
      const first = this.width === 0;
      this.width = width;
      this.height = height;
      if (first) {
        const wanted = this.wanted || {};
        this.wanted = null;
        this.setView(wanted);
      } else {
        this.setView(this.view);
      }
    }

    requestDraw() {
      if (this.drawPending || this.width === 0) return;
      this.drawPending = true;
      requestAnimationFrame(() => {
        this.drawPending = false;
        this.draw();
      });
    }

    draw() {
      const canvas = this.canvas;
      const context = canvas.getContext('2d');
      const scale = (this.view.z * canvas.width) / this.width;  // device pixels a cell
      const ox = canvas.width / 2 - this.view.x * scale;
      const oy = canvas.height / 2 - this.view.y * scale;
      const cells = cellsOf();
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.fillStyle = OUTSIDE;
      context.fillRect(0, 0, canvas.width, canvas.height);
      if (this.image.complete && this.image.naturalWidth > 0) {
        context.imageSmoothingEnabled = false;
        context.setTransform(scale, 0, 0, scale, ox, oy);
        context.drawImage(this.image, 0, 0, cells, cells);
        context.setTransform(1, 0, 0, 1, 0, 0);
      }
      if (this.view.z >= GRID_FROM) this.drawGrid(context, scale, ox, oy);
      if (this.mark) {
        const x = Math.round(ox + this.mark.x * scale);
        const y = Math.round(oy + this.mark.y * scale);
        const size = Math.max(2, Math.round(scale));
        const line = Math.max(1, Math.round(canvas.width / this.width));
        context.lineWidth = 3 * line;
        context.strokeStyle = '#000';
        context.strokeRect(x - line, y - line, size + 2 * line, size + 2 * line);
        context.lineWidth = line * 1.5;
        context.strokeStyle = '#fff';
        context.strokeRect(x - line, y - line, size + 2 * line, size + 2 * line);
      }
      canvas.dataset.drawn = String(Number(canvas.dataset.drawn || 0) + 1);
    }

    // The landblock borders in sight, one device pixel wide, fading in as cells grow.
    drawGrid(context, scale, ox, oy) {
      const canvas = this.canvas;
      const cells = cellsOf();
      const first = (origin) => Math.max(0, Math.floor(-origin / scale));
      const last = (origin, size) => Math.min(cells, Math.ceil((size - origin) / scale));
      const alpha = Math.min(0.35, 0.1 + (this.view.z - GRID_FROM) / 200);
      context.strokeStyle = `rgba(255, 255, 255, ${alpha})`;
      context.lineWidth = 1;
      context.beginPath();
      const top = Math.max(0, oy);
      const bottom = Math.min(canvas.height, oy + cells * scale);
      const left = Math.max(0, ox);
      const right = Math.min(canvas.width, ox + cells * scale);
      for (let i = first(ox); i <= last(ox, canvas.width); ++i) {
        const x = Math.round(ox + i * scale) + 0.5;
        context.moveTo(x, top);
        context.lineTo(x, bottom);
      }
      for (let j = first(oy); j <= last(oy, canvas.height); ++j) {
        const y = Math.round(oy + j * scale) + 0.5;
        context.moveTo(left, y);
        context.lineTo(right, y);
      }
      context.stroke();
    }
  };
})(window.Quillfen);
