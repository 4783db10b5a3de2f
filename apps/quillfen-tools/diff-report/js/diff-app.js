// The diff page's entry: draws the view the URL hash names and follows the hash as it
// changes; the landblock key box opens a landblock.
'use strict';

(function (Q) {
  const main = document.getElementById('view');

  function failed(message) {
    main.replaceChildren(Q.el('div', { class: 'view', 'data-view': 'error', 'data-state': 'ready' },
      Q.el('h2', {}, 'The page cannot be shown'), Q.el('p', { class: 'error' }, message)));
  }

  function route() {
    const state = Q.parseHash(location.hash);
    if (!Q.views[state.view]) state.view = 'overview';
    for (const link of document.querySelectorAll('[data-nav]')) {
      link.classList.toggle('current', link.dataset.nav === state.view);
    }
    const root = Q.el('div', { class: 'view' });
    main.replaceChildren(root);
    window.scrollTo(0, 0);
    try {
      Q.views[state.view].create(root, state);
    } catch (error) {
      failed(error.message);
    }
  }

  Q.setUpKeyBox();

  if (!Q.diff) {
    failed('diff-data.js is missing or could not be read: write the page again with quillfen diff --html.');
    return;
  }
  if (Q.diff.format_version !== 1) {
    failed(`diff-data.js is in format ${Q.diff.format_version}, which this page does not know.`);
    return;
  }
  window.addEventListener('hashchange', route);
  route();
})(window.Quillfen);
