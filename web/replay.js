// Games handed on and played back in the page. "Salva la partita" downloads the game so far
// as a recording, "Condividi" copies a link that plays it back, "Nuova partita" starts a new
// game, and a recording dropped on the page or opened with #replay= plays back, with the
// viewer's controls: pause, speed, and "Gioca da qui", which takes the game over (and, once
// the replay has come to where its game stopped, goes on from there). The program records,
// replays and takes over by itself (app/web_main.cpp); this carries the text in and out,
// compressed and base64url-encoded in links, and shows what the program says of a replay.
var brivanteloReplay = (function() {
  'use strict';

  var prefix = '#replay=';
  // Links longer than this do not go through every chat and mail program whole.
  var linkLimit = 2000;
  // The longest recording taken from a link or a dropped file, in bytes.
  var longest = 1 << 20;
  var droppedName = 'brivantelo-dropped-name';
  var recorded = '';
  var source = '#replay';
  // The recording from the address or a drop, until the program takes it.
  var pending = null;
  // The recording played back last, and the game it played as far as the viewer saw it (the
  // program records it anew as it plays it back), to go on with from there.
  var watched = null;
  var seen = null;
  // A replay is under way (not yet taken over or ended).
  var replaying = false;
  // The viewer asked to go on from where the replay ended; told the program once.
  var goOn = false;
  var goingOn = false;

  // --- Recordings in links: raw deflate, then base64url.

  function base64url(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64url(text) {
    var binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) {
      bytes[i] = binary.charCodeAt(i);
    }
    return bytes;
  }

  // The bytes through a stream, refused once they pass `limit`.
  function through(bytes, stream, limit) {
    var reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
    var parts = [];
    var size = 0;
    function next() {
      return reader.read().then(function(step) {
        if (step.done) {
          var whole = new Uint8Array(size);
          parts.reduce(function(at, part) {
            whole.set(part, at);
            return at + part.length;
          }, 0);
          return whole;
        }
        size += step.value.length;
        if (size > limit) {
          reader.cancel();
          throw new Error('too long');
        }
        parts.push(step.value);
        return next();
      });
    }
    return next();
  }

  function pack(text) {
    return through(new TextEncoder().encode(text), new CompressionStream('deflate-raw'),
                   Infinity)
        .then(base64url);
  }

  function unpack(encoded) {
    if (encoded.length > longest) {
      return Promise.reject(new Error('too long'));
    }
    return through(fromBase64url(encoded), new DecompressionStream('deflate-raw'), longest)
        .then(function(bytes) { return new TextDecoder('utf-8', {fatal: true}).decode(bytes); });
  }

  // --- The recording to hand on: the one played back, or the game so far, stopped now when
  // it is still under way.

  function lastLine(text) {
    var lines = text.split('\n').filter(function(line) { return line !== ''; });
    return lines.length > 0 ? lines[lines.length - 1] : '';
  }

  function recording() {
    if (replaying || (watched !== null && !brivanteloPage.running() && !goingOn)) {
      return watched;
    }
    var now = brivanteloPage.running() ? Module._brivantelo_page_model_milliseconds() : -1;
    var last = lastLine(recorded);
    if (now < 0 || last.indexOf('end ') === 0 || recorded.indexOf('\nstart ') < 0) {
      return recorded;
    }
    var stop = 'stop ' + now + ' closed';
    return last === stop ? recorded : recorded + stop + '\n';
  }

  function link() {
    return pack(recording()).then(function(packed) {
      return location.origin + location.pathname + location.search + prefix + packed;
    });
  }

  // --- What the page shows: small buttons, a line of text, and while a replay plays, the
  // viewer's bar.

  var note = null;
  var bar = null;
  var barText = null;
  var pauseButton = null;
  var viewerButtons = [];
  var goOnButton = null;
  var calledTimer = null;

  function say(text) {
    if (note !== null) {
      note.textContent = text;
      note.hidden = text === '';
    }
  }

  function save() {
    brivanteloKept.download(recording(), 'brivantelo-partita.txt');
  }

  function share() {
    link().then(function(address) {
      if (address.length > linkLimit) {
        say('La partita è troppo lunga per un link: salvala e mandala come file.');
        return;
      }
      navigator.clipboard.writeText(address).then(function() {
        say('Link copiato.');
      }, function() {
        say(address);
      });
    });
  }

  function startAfresh() {
    brivanteloKept.afresh();
    pending = null;
    goOn = false;
    brivanteloPage.restart();
  }

  // A file's name as the page shows it: control and direction characters escaped (one could
  // turn the rest of the line round), and short.
  function shownName(name) {
    var escaped = String(name).replace(
        /[\u0000-\u001f\u007f-\u009f\u200e\u200f\u202a-\u202e\u2066-\u2069]/g,
        function(character) {
          return '\\u' + ('000' + character.charCodeAt(0).toString(16)).slice(-4);
        });
    var characters = Array.from(escaped);
    return characters.length > 60 ? characters.slice(0, 59).join('') + '…' : escaped;
  }

  function playDropped(file) {
    if (file.size > longest) {
      say(shownName(file.name) + ': troppo lungo per essere una partita');
      return;
    }
    file.text().then(pack).then(function(packed) {
      try {
        sessionStorage.setItem(droppedName, shownName(file.name));
      } catch (e) {
        // The link's own name is given instead.
      }
      location.hash = prefix + packed;
      location.reload();
    });
  }

  // The bar: what the program says of the replay (Italian, with its keys), and buttons that
  // are those keys.
  function showBar(status) {
    bar.hidden = false;
    barText.textContent = status.text;
    pauseButton.textContent = status.paused ? 'Riprendi' : 'Pausa';
    pauseButton.setAttribute('aria-label', pauseButton.textContent);
    viewerButtons.forEach(function(element) { element.hidden = false; });
    goOnButton.hidden = false;
  }

  function hideBar() {
    bar.hidden = true;
    document.body.classList.remove('replaying');
  }

  // A game that did not end by itself goes on from where it stops.
  function canGoOn(text) {
    return text !== null && text.indexOf('\nstart ') >= 0 && lastLine(text).indexOf('end ') !== 0;
  }

  function showReplayEnded() {
    bar.hidden = false;
    barText.textContent = 'Replica finita.';
    viewerButtons.forEach(function(element) { element.hidden = true; });
    goOnButton.hidden = !canGoOn(seen);
  }

  function playHere() {
    if (replaying) {
      brivanteloPage.press('Tab');
    } else if (canGoOn(seen) && !brivanteloPage.running()) {
      goOn = true;
      brivanteloPage.startAgain();
    }
  }

  // A tap on the picture while a replay plays: the controls show it is one.
  function callBar() {
    bar.classList.add('called');
    clearTimeout(calledTimer);
    calledTimer = setTimeout(function() { bar.classList.remove('called'); }, 1500);
  }

  function build() {
    var style = document.createElement('style');
    style.textContent =
        // Like the page's own buttons: shown while the mouse moves or on a touch screen, and
        // never over the picture otherwise.
        '#replay-buttons { position: fixed; left: 6px; top: 6px; display: flex; gap: 4px;' +
        ' opacity: 0; transition: opacity 0.3s; }' +
        'body.pointing #replay-buttons, body.touch #replay-buttons { opacity: 0.7; }' +
        '#replay-buttons:hover { opacity: 1; }' +
        '#replay-buttons button { font: 12px sans-serif; color: #ccc; background: #000;' +
        ' border: 1px solid #444; border-radius: 4px; padding: 2px 8px; min-width: 44px;' +
        ' min-height: 44px; }' +
        '#replay-note[hidden] { display: none; }' +
        // The viewer's bar takes its own room under the picture, for as long as it is there.
        '#replay-bar { flex: 0 0 auto; display: flex; flex-wrap: wrap; align-items: center;' +
        ' justify-content: center; gap: 4px; padding: 4px; background: #001a40;' +
        ' color: #fff; font: bold 15px monospace; transition: background 0.3s; }' +
        '#replay-bar[hidden] { display: none; }' +
        '#replay-bar.called { background: #0050c0; outline: 3px solid #ffff55; }' +
        '#replay-bar span { flex: 1 1 16em; text-align: center; }' +
        '#replay-bar div { display: flex; gap: 4px; }' +
        '#replay-bar button[hidden] { display: none; }';
    document.head.appendChild(style);
    var buttons = document.createElement('div');
    buttons.id = 'replay-buttons';
    [['Salva la partita', save], ['Condividi', share], ['Nuova partita', startAfresh]]
        .forEach(function(entry) {
          buttons.appendChild(brivanteloKept.button(entry[0], entry[1]));
        });
    note = document.createElement('div');
    note.id = 'replay-note';
    note.hidden = true;
    document.body.appendChild(buttons);
    brivanteloKept.notesArea().appendChild(note);

    bar = document.createElement('div');
    bar.id = 'replay-bar';
    bar.setAttribute('role', 'region');
    bar.setAttribute('aria-label', 'Replica');
    bar.hidden = true;
    barText = document.createElement('span');
    barText.id = 'replay-status';
    barText.setAttribute('aria-live', 'polite');
    bar.appendChild(barText);
    pauseButton = brivanteloKept.button('Pausa', function() { brivanteloPage.press(' '); });
    viewerButtons = [pauseButton,
                     brivanteloKept.button('−', function() { brivanteloPage.press('-'); }),
                     brivanteloKept.button('+', function() { brivanteloPage.press('+'); })];
    viewerButtons[1].setAttribute('aria-label', 'Più lenta');
    viewerButtons[2].setAttribute('aria-label', 'Più veloce');
    goOnButton = brivanteloKept.button('Gioca da qui', playHere);
    var keys = document.createElement('div');
    viewerButtons.concat([goOnButton]).forEach(function(element) { keys.appendChild(element); });
    bar.appendChild(keys);
    document.body.insertBefore(bar, document.getElementById('touch-keys'));

    window.addEventListener('brivantelo-replay-tap', callBar);
    window.addEventListener('dragover', function(event) { event.preventDefault(); });
    window.addEventListener('drop', function(event) {
      event.preventDefault();
      if (event.dataTransfer.files.length > 0) {
        playDropped(event.dataTransfer.files[0]);
      }
    });
  }

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', build);
  } else {
    build();
  }

  // A replay that ends (at the end of its recording, or stopped with Esc) leaves the bar,
  // with "Gioca da qui" where its game can go on from there.
  brivanteloPage.whenEnded(function() {
    if (replaying) {
      replaying = false;
      seen = recorded;
      document.body.classList.remove('replaying');
      showReplayEnded();
    }
  });

  // --- A recording in the address: read before the program starts. Once read it leaves the
  // address, so that starting again plays a game of one's own.

  if (location.hash.indexOf(prefix) === 0) {
    var encoded = location.hash.slice(prefix.length);
    try {
      var name = sessionStorage.getItem(droppedName);
      source = name ? shownName(name) : source;
      sessionStorage.removeItem(droppedName);
    } catch (e) {
      // The link's own name, then.
    }
    history.replaceState(null, '', location.pathname + location.search);
    Module['preRun'] = [].concat(Module['preRun'] || [], function() {
      addRunDependency('replay');
      Promise.resolve(encoded).then(unpack).then(function(text) {
        pending = text;
      }, function() {
        say(source + ':1: not a recording');
      }).then(function() {
        removeRunDependency('replay');
      });
    });
  }

  return {
    // From the program. The recording it is to play back, if any (once); or, where the
    // viewer asked to go on, the game the last replay played, to go on with as the player's
    // own.
    replayText: function() {
      goingOn = goOn;
      goOn = false;
      replaying = false;
      if (goingOn) {
        hideBar();
        brivanteloKept.takeOver();
        return seen;
      }
      if (pending !== null) {
        watched = pending;
        pending = null;
        return watched;
      }
      hideBar();
      watched = null;
      return null;
    },
    goesOn: function() { return goingOn; },
    begins: function() {
      seen = null;
      replaying = true;
      brivanteloKept.watch();
    },
    // A text for the program: malloc'd UTF-8, or 0.
    programText: function(text) {
      if (text === null) {
        return 0;
      }
      var size = text.length * 4 + 1;
      var pointer = _malloc(size);
      stringToUTF8(text, pointer, size);
      return pointer;
    },
    recorded: function(text) {
      recorded = text;
      brivanteloKept.recorded(text);
    },
    status: function(status) {
      if (status.replaying) {
        document.body.classList.add('replaying');
        showBar(status);
      } else if (replaying && brivanteloPage.running()) {
        // Taken over: the game goes on live, the player's own from its start.
        replaying = false;
        hideBar();
        watched = null;
        brivanteloKept.takeOver(recorded);
      }
    },
    refused: function(line, what) {
      watched = null;
      say(source + ':' + line + ': ' + what);
    },
    // For whoever hands a game on.
    recording: recording,
    link: link,
  };
})();
