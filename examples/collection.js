// collection.js: the search box of collection.html.kiv, written into the
// page before the albums. No network, no library: each album's text is read
// from the page once, at the first search, and each search shows the albums
// that hold every word typed, in any case and with or without accents.
(function () {
  'use strict';
  // Live: the albums parsed so far, all of them once the page is loaded.
  var albums = document.getElementsByClassName('album');
  var box = document.getElementById('search');
  var shown = document.getElementById('shown');
  var texts = [];
  var waiting = false;

  function plain(text) {
    return text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase();
  }

  function filter() {
    waiting = false;
    var words = plain(box.value).split(/\s+/).filter(Boolean);
    var count = 0;
    for (var i = 0; i < albums.length; i++) {
      if (texts.length === i) texts.push(plain(albums[i].textContent));
      var text = texts[i];
      var match = words.every(function (word) { return text.indexOf(word) >= 0; });
      if (albums[i].hidden === match) albums[i].hidden = !match;
      if (match) count++;
    }
    shown.textContent = count;
    var nothing = document.getElementById('nothing');
    if (nothing) nothing.hidden = count > 0;
  }

  // Reads the albums' texts while nothing else is to be done, so that the
  // first search need not.
  function readAhead(deadline) {
    while (texts.length < albums.length && deadline.timeRemaining() > 1) {
      texts.push(plain(albums[texts.length].textContent));
    }
    if (texts.length < albums.length) requestIdleCallback(readAhead);
  }

  // Albums that arrived after a search are searched too.
  document.addEventListener('DOMContentLoaded', function () {
    if (box.value) filter();
    if (window.requestIdleCallback) requestIdleCallback(readAhead);
  });

  // One search per frame, however fast one types.
  box.addEventListener('input', function () {
    if (waiting) return;
    waiting = true;
    requestAnimationFrame(filter);
  });

  // A link of the index shows its album even when a search had hidden it,
  // and folds the list of artists away so that the album is in sight.
  var index = document.querySelector('.index');
  if (index) {
    index.addEventListener('click', function (event) {
      if (!event.target.closest('a')) return;
      var artists = index.querySelector('details');
      if (artists) artists.open = false;
      if (box.value) {
        box.value = '';
        filter();
      }
    });
  }

  // A cover that cannot be loaded gives way to the placeholder.
  document.addEventListener('error', function (event) {
    var image = event.target;
    if (!image.classList || !image.classList.contains('cover')) return;
    var placeholder = document.createElement('div');
    placeholder.className = 'cover none';
    placeholder.setAttribute('aria-hidden', 'true');
    placeholder.textContent = '\u266B';
    image.replaceWith(placeholder);
  }, true);
})();
