// Hands the page to its service worker (sw.js), which keeps the build for
// playing offline. Loaded after page.js, whose showNotice it uses. It waits
// for the page to load, so that the game's own files come first.
'use strict';

// A browser without service workers (or an address that is no secure
// context) plays online only and need not be told; one that refuses says so.
if ('serviceWorker' in navigator) {
  addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js', { updateViaCache: 'none' }).catch(() =>
      showNotice('The browser would not keep the game for playing offline: it needs the network each visit.'));
  });
}
