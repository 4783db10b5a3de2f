// The diff page's entry: starts the router (router.js) once the data is there, and
// handles the landblock key box.
'use strict';

(function (Q) {
  const main = document.getElementById('view');
  const TITLE = 'The page cannot be shown';

  Q.setUpKeyBox();

  if (!Q.diff) {
    Q.showFailure(main, TITLE,
      'diff-data.js is missing or could not be read: write the page again with quillfen diff --html.');
    return;
  }
  if (Q.diff.format_version !== 1) {
    Q.showFailure(main, TITLE, `diff-data.js is in format ${Q.diff.format_version}, which this page does not know.`);
    return;
  }
  Q.startRouter(main, { title: TITLE });
})(window.Quillfen);
