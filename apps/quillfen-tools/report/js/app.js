// The page's entry: starts the router (router.js) once the data is there, and handles
// the landblock key box. The first view drawn is marked for timing
// ("quillfen-first-view" in the performance timeline).
'use strict';

(function (Q) {
  const main = document.getElementById('view');
  let firstViewMarked = false;

  const TITLE = 'The report cannot be shown';

  // The pictures a view shows: its images and the atlases behind its thumbnails.
  function picturesLoaded(root) {
    const urls = new Set();
    for (const image of root.querySelectorAll('img')) urls.add(image.src);
    for (const thumb of root.querySelectorAll('.thumb')) {
      const match = /url\("?([^")]+)"?\)/.exec(thumb.style.backgroundImage);
      if (match) urls.add(match[1]);
    }
    return Promise.all([...urls].map((url) => {
      const image = new Image();
      image.src = url;
      return image.decode().catch(() => {});
    }));
  }

  // Marks the first view once it is drawn with its pictures: two frames after they are
  // decoded, the second callback runs once a frame with them is painted.
  function markFirstView(root) {
    if (firstViewMarked) return;
    firstViewMarked = true;
    picturesLoaded(root).then(() => requestAnimationFrame(() => requestAnimationFrame(() => {
      performance.mark('quillfen-first-view');
      document.body.dataset.firstView = 'drawn';
    })));
  }

  if (!Q.report) {
    Q.showFailure(main, TITLE,
      'report-data.js is missing or could not be read: write the report again with quillfen-world-audit --html.');
    markFirstView(main);
    return;
  }
  if (Q.report.format_version !== 1) {
    Q.showFailure(main, TITLE,
      `report-data.js is in format ${Q.report.format_version}, which this page does not know.`);
    markFirstView(main);
    return;
  }
  const count = document.getElementById('warning-count');
  count.textContent = Q.report.failed > 0 ? Q.count(Q.report.failed) : '';
  Q.setUpKeyBox();
  Q.startRouter(main, { title: TITLE, onDrawn: markFirstView });
})(window.Quillfen);
