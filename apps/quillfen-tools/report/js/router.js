// The pages' router: draws the view the URL hash names and follows the hash as it
// changes, and shows a page that cannot be drawn as an error screen.
'use strict';

(function (Q) {
  // The error screen, in place of the view.
  Q.showFailure = (main, title, message) => {
    main.replaceChildren(Q.el('div', { class: 'view', 'data-view': 'error', 'data-state': 'ready' },
      Q.el('h2', {}, title), Q.el('p', { class: 'error' }, message)));
  };

  // Routes into `main` the views of Q.views: each view's create(root, state) returns
  // { ready, update?, dispose? }. `title` heads the error screen; onDrawn(element) is
  // called with each view once it is ready, or with `main` once it shows an error.
  Q.startRouter = (main, { title, onDrawn = () => {} }) => {
    let current = null;
    const failed = (message) => Q.showFailure(main, title, message);

    function route() {
      const state = Q.parseHash(location.hash);
      if (!Q.views[state.view]) state.view = 'overview';
      for (const link of document.querySelectorAll('[data-nav]')) {
        link.classList.toggle('current', link.dataset.nav === state.view);
      }
      if (current && current.name === state.view && current.view.update) {
        Promise.resolve(current.view.update(state)).catch((error) => failed(error.message));
        return;
      }
      // Focus that was in the old view (a link or the map that led here) goes to the new
      // view's heading, so the keyboard goes on from the top of what is shown.
      const focusWasInView = current !== null && main.contains(document.activeElement);
      if (current && current.view.dispose) current.view.dispose();
      // Each view draws into an element of its own, so one still loading when the reader
      // moves on draws into nothing that is shown.
      const root = Q.el('div', { class: 'view' });
      main.replaceChildren(root);
      window.scrollTo(0, 0);
      let view;
      try {
        view = Q.views[state.view].create(root, state);
      } catch (error) {
        current = null;
        failed(error.message);
        onDrawn(main);
        return;
      }
      current = { name: state.view, view };
      Promise.resolve(view.ready).then(() => {
        const heading = root.querySelector('h2');
        if (focusWasInView && heading && root.isConnected && !main.contains(document.activeElement)) {
          heading.tabIndex = -1;
          heading.focus({ preventScroll: true });
        }
      }).catch(() => {});
      Promise.resolve(view.ready).then(() => onDrawn(root), (error) => {
        if (root.isConnected) failed(error.message);
        onDrawn(main);
      });
    }

    window.addEventListener('hashchange', route);
    route();
  };
})(window.Quillfen);
