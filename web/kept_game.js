// The game kept on this device as it goes, in the browser's storage (localStorage; nothing
// leaves the device). Each line the program writes is kept at once; when the page is closed,
// hidden or frozen (a phone may end a hidden page without telling it), the program writes
// where the game stopped. Opened again, the page goes on with a game that did not end by
// itself (app/web_main.cpp). A game the page cannot go on with, or whose place another game
// takes, is kept aside under a key of its own and offered for download: no game is dropped
// or written over. One that cannot be set aside, the storage being full, is offered for
// download where it is, and once the player removes it the page's game takes its place.
// Where the storage is refused or full, the game plays on unkept, and a line says so.
var brivanteloKept = (function() {
  'use strict';

  var gameKey = 'brivantelo-game';
  var asidePrefix = 'brivantelo-aside-';
  // The longest game read from the storage or written to it, in characters; a ten-race game
  // takes under a thousand.
  var longest = 1 << 20;
  // At most this many of the storage's keys are looked through for games kept aside, and
  // this many of those offered at once.
  var mostKeys = 1000;
  var mostOffered = 10;

  var store = openStore();
  // Where this page's game goes, and what the page last wrote or read there (null when its
  // game has not been written yet).
  var ownKey = gameKey;
  var ownText = null;
  // Whether the page's recording is the player's own game, to keep (a replay's is not).
  var keeping = false;
  // The next program starts a new game rather than going on with the kept one.
  var startsFresh = false;
  var toldUnkept = false;
  var notes = null;
  var asideNotes = null;
  // The game under the page's key that could not be set aside (the storage is full), offered
  // for download until the player removes it; meanwhile the page's game is not kept, and the
  // newest of its recordings waits here.
  var held = null;
  var heldNote = null;
  var waiting = null;

  function openStore() {
    try {
      var storage = window.localStorage;
      var probe = 'brivantelo-probe';
      storage.setItem(probe, '1');
      storage.removeItem(probe);
      return storage;
    } catch (e) {
      return null;
    }
  }

  function read(key) {
    try {
      return store === null ? null : store.getItem(key);
    } catch (e) {
      return null;
    }
  }

  function write(key, text) {
    try {
      store.setItem(key, text);
      return true;
    } catch (e) {
      return false;
    }
  }

  function remove(key) {
    try {
      store.removeItem(key);
    } catch (e) {
      // Kept, then: nothing is lost.
    }
  }

  // --- What a recording says of itself (its format: console/recording.h).

  // A game without keys is the title screen still: kept or not, the page opens on it.
  function hasKeys(text) {
    return /\n\d+ /.test(text);
  }

  function lastLine(text) {
    var lines = text.split('\n').filter(function(line) { return line !== ''; });
    return lines.length > 0 ? lines[lines.length - 1] : '';
  }

  // An unfinished game is one to go on with, which must not be written over.
  function unfinished(text) {
    return text !== null && hasKeys(text) && lastLine(text).indexOf('end ') !== 0;
  }

  // --- Games kept aside.

  function asideKeys() {
    var keys = [];
    try {
      for (var i = 0; i < Math.min(store.length, mostKeys); ++i) {
        var key = store.key(i);
        if (key !== null && key.indexOf(asidePrefix) === 0 &&
            /^\d+$/.test(key.slice(asidePrefix.length))) {
          keys.push(key);
        }
      }
    } catch (e) {
      return keys;
    }
    return keys.sort();
  }

  // A key no game is kept under, named after the time.
  function freeAsideKey() {
    var stamp = Date.now();
    while (read(asidePrefix + stamp) !== null) {
      ++stamp;
    }
    return asidePrefix + stamp;
  }

  // Keeps `text` aside under a new key; false if the storage took none.
  function putAside(text) {
    if (!write(freeAsideKey(), text)) {
      return false;
    }
    offerAside();
    return true;
  }

  // --- Keeping the game.

  function tellUnkept() {
    if (!toldUnkept) {
      toldUnkept = true;
      note('Su questo dispositivo la partita non si può conservare.');
    }
  }

  function keep(text) {
    if (!keeping || !hasKeys(text)) {
      return;
    }
    if (held !== null) {
      waiting = text;
      return;
    }
    if (store === null || text.length > longest) {
      tellUnkept();
      return;
    }
    var stored = read(ownKey);
    var movedAside = false;
    if (stored !== ownText) {
      if (ownText !== null) {
        // Another page has gone on with this game since: this one goes on aside.
        ownKey = freeAsideKey();
        movedAside = true;
        note('La partita è andata avanti anche in un\'altra scheda: quella di questa scheda ' +
             'è messa da parte.');
      } else if (unfinished(stored) && !putAside(stored)) {
        // A game of the player's to go on with, which could not be moved: it stays, offered
        // for download.
        hold(stored);
        waiting = text;
        return;
      }
    }
    if (!write(ownKey, text)) {
      tellUnkept();
      return;
    }
    ownText = text;
    if (movedAside) {
      offerAside();
    }
  }

  // The game the next program goes on with, if any; from now on the page's recording is the
  // player's own.
  function text() {
    keeping = true;
    ownKey = gameKey;
    ownText = null;
    if (startsFresh) {
      startsFresh = false;
      return null;
    }
    var stored = read(gameKey);
    if (stored === null) {
      return null;
    }
    ownText = stored;
    if (stored.length > longest) {
      refused(1, 'too long');
      return null;
    }
    return stored;
  }

  // The kept game cannot be gone on with (another version's, or damaged): it is kept aside.
  function refused() {
    var stored = ownText;
    ownText = null;
    if (stored === null) {
      return;
    }
    if (putAside(stored)) {
      remove(gameKey);
      note('La partita salvata su questo dispositivo non si può riprendere con questa ' +
           'versione della pagina: è messa da parte.');
    } else {
      hold(stored);
    }
  }

  // The storage is full, so `stored` stays where it is; once the player has downloaded and
  // removed it, the page's game is kept in its place.
  function hold(stored) {
    held = stored;
    if (heldNote !== null) {
      heldNote.remove();
    }
    heldNote = downloadLine(
        'La memoria del browser è piena: scarica la partita messa da parte per liberarla.',
        function() { return stored; }, 'brivantelo-' + Date.now() + '.txt', release);
    whenReady(function() { notesArea().appendChild(heldNote); });
  }

  function release() {
    if (read(gameKey) === held) {
      remove(gameKey);
    }
    held = null;
    heldNote = null;
    ownKey = gameKey;
    ownText = null;
    var text = waiting;
    waiting = null;
    if (text !== null) {
      keep(text);
    }
  }

  // A new game in place of the one under way, which is kept aside when unfinished.
  function afresh() {
    keeping = false;
    startsFresh = true;
    var stored = read(gameKey);
    if (ownKey === gameKey && ownText !== null && stored === ownText) {
      if (!unfinished(stored) || putAside(stored)) {
        remove(gameKey);
      }
    }
    ownKey = gameKey;
    ownText = null;
  }

  // The page is closed, hidden or frozen: the game says where it stopped, at once.
  function closing() {
    if (brivanteloPage.running()) {
      Module._brivantelo_page_closing();
    }
  }

  window.addEventListener('pagehide', closing);
  document.addEventListener('freeze', closing);
  document.addEventListener('visibilitychange', function() {
    if (document.visibilityState === 'hidden') {
      closing();
    }
  });

  // --- What the page shows: short notes, each of which can be closed, and the games kept
  // aside, each with its download.

  function download(text, name) {
    var anchor = document.createElement('a');
    anchor.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    anchor.download = name;
    document.body.appendChild(anchor);
    anchor.click();
    anchor.remove();
  }

  // A button of the page's. It acts at the end of a press or tap, which reaches it wherever
  // the page has moved meanwhile (the on-screen keys appear at the first touch), or at a
  // key's click; the focus, and with it the keys, stays where it was.
  function button(label, action) {
    var element = document.createElement('button');
    element.textContent = label;
    element.setAttribute('aria-label', label);
    element.addEventListener('pointerup', function(event) {
      if (event.isPrimary && event.button <= 0) {
        action();
      }
    });
    element.addEventListener('click', function(event) {
      if (event.detail === 0) {
        action();
      }
    });
    element.addEventListener('mousedown', function(event) { event.preventDefault(); });
    return element;
  }

  // The notes' place, in the panel beside or under the picture (index.html).
  function notesArea() {
    if (notes === null) {
      notes = document.getElementById('page-notes');
    }
    if (notes === null) {
      notes = document.createElement('div');
      notes.id = 'page-notes';
      document.body.appendChild(notes);
    }
    return notes;
  }

  // A note with its buttons, and one that closes it, shown.
  function note(text, buttons) {
    var element = noteElement(text, buttons);
    whenReady(function() { notesArea().appendChild(element); });
    return element;
  }

  function noteElement(text, buttons) {
    var element = document.createElement('div');
    element.className = 'page-note';
    element.setAttribute('role', 'status');
    var words = document.createElement('span');
    words.textContent = text;
    element.appendChild(words);
    (buttons || []).forEach(function(extra) { element.appendChild(extra); });
    element.appendChild(button('Chiudi', function() { element.remove(); }));
    return element;
  }

  function when(key) {
    var date = new Date(Number(key.slice(asidePrefix.length)));
    return date.toLocaleDateString('it-IT') + ' alle ' +
           date.toLocaleTimeString('it-IT', {hour: '2-digit', minute: '2-digit'});
  }

  // The games kept aside, newest first, each downloadable and, once downloaded, removable.
  function offerAside() {
    whenReady(function() {
      if (asideNotes !== null) {
        asideNotes.remove();
      }
      var keys = asideKeys().reverse().slice(0, mostOffered);
      asideNotes = document.createElement('div');
      asideNotes.id = 'aside-games';
      keys.forEach(function(key) {
        var line = downloadLine('Partita messa da parte il ' + when(key) + '.',
                                function() { return read(key); },
                                'brivantelo-' + key.slice(asidePrefix.length) + '.txt',
                                function() { remove(key); });
        line.dataset.key = key;
        asideNotes.appendChild(line);
      });
      if (keys.length > 0) {
        notesArea().appendChild(asideNotes);
      }
    });
  }

  // A note offering a game for download ("Scarica"); once downloaded, "Elimina" removes it,
  // never before.
  function downloadLine(words, textOf, name, forget) {
    var line = noteElement(words, [
      button('Scarica', function() {
        var kept = textOf();
        if (kept !== null) {
          download(kept, name);
          removal.hidden = false;
        }
      }),
    ]);
    var removal = button('Elimina', function() {
      forget();
      line.remove();
    });
    removal.hidden = true;
    line.insertBefore(removal, line.lastChild);
    return line;
  }

  function whenReady(action) {
    if (document.readyState === 'loading') {
      document.addEventListener('DOMContentLoaded', action);
    } else {
      action();
    }
  }

  if (store === null) {
    tellUnkept();
  } else {
    offerAside();
  }

  return {
    text: text,
    refused: refused,
    // A replay's recording is not kept, until the viewer takes the game over.
    watch: function() {
      keeping = false;
    },
    takeOver: function(recorded) {
      keeping = true;
      ownKey = gameKey;
      ownText = null;
      if (recorded !== undefined) {
        keep(recorded);
      }
    },
    recorded: keep,
    afresh: afresh,
    download: download,
    button: button,
    notesArea: notesArea,
  };
})();
