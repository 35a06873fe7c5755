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
  var recorded = '';
  // Where the recording came from, as a note names it.
  var linkName = 'Il link';
  var source = linkName;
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

  // The bytes through a stream, refused once they pass `limit`. They go in a slice at a
  // time, each once the stream has handed on what the last one gave: inflating a slice
  // gives at most about a thousand times its size, so a link that inflates without end
  // never holds more than that at once.
  var slice = 512;

  function through(bytes, stream, limit) {
    var writer = stream.writable.getWriter();
    var reader = stream.readable.getReader();
    var stopped = false;
    function feed(at) {
      if (stopped) {
        return undefined;
      }
      if (at >= bytes.length) {
        return writer.close();
      }
      return writer.ready.then(function() {
        return stopped ? undefined : writer.write(bytes.subarray(at, at + slice));
      }).then(function() { return feed(at + slice); });
    }
    var fed = feed(0);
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
          stopped = true;
          parts = [];
          reader.cancel().catch(function() {});
          writer.abort().catch(function() {});
          throw new Error('too long');
        }
        parts.push(step.value);
        return next();
      });
    }
    return Promise.all([next(), fed]).then(function(results) { return results[0]; },
                                               function(error) {
                                                 stopped = true;
                                                 throw error;
                                               });
  }

  function pack(text) {
    return through(new TextEncoder().encode(text), new CompressionStream('deflate-raw'),
                   Infinity)
        .then(base64url);
  }

  // A refusal of the page's own: the line at fault (0 for the whole), and what is wrong.
  function Refusal(line, what) {
    this.line = line;
    this.what = what;
  }

  var tooLong = 'troppo lungo per essere una partita (più di 1 MiB)';
  var unreadable = 'non porta una partita leggibile';

  function unpack(encoded) {
    if (encoded.length > longest) {
      return Promise.reject(new Refusal(0, tooLong));
    }
    var bytes;
    try {
      bytes = fromBase64url(encoded);
    } catch (e) {
      return Promise.reject(new Refusal(0, unreadable));
    }
    var inflated = through(bytes, new DecompressionStream('deflate-raw'), longest);
    return inflated.then(decoded, function(e) {
      throw new Refusal(0, e.message === 'too long' ? tooLong : unreadable);
    });
  }

  // The bytes as text, as the program reads a file: UTF-8, a byte order mark kept for the
  // program to judge as it judges one in a file; a line that is not UTF-8 is refused.
  function decoded(bytes) {
    try {
      return new TextDecoder('utf-8', {fatal: true, ignoreBOM: true}).decode(bytes);
    } catch (e) {
      throw new Refusal(lineNotUtf8(bytes), 'non è testo UTF-8');
    }
  }

  // The first line that is not UTF-8 (a character's bytes never hold a line end).
  function lineNotUtf8(bytes) {
    var decoder = new TextDecoder('utf-8', {fatal: true, ignoreBOM: true});
    for (var line = 1, from = 0; from <= bytes.length; ++line) {
      var end = bytes.indexOf(10, from);
      end = end < 0 ? bytes.length : end;
      try {
        decoder.decode(bytes.subarray(from, end));
      } catch (e) {
        return line;
      }
      from = end + 1;
    }
    return 1;
  }

  // --- The program's refusals of a recording, in Italian; the piece of the line it quotes
  // comes escaped and short.

  var faults = [
    [/^not a brivantelo recording$/, 'non è una partita registrata di Brivantelo'],
    [/^unknown version (.*) \(this program reads (\d+) to (\d+)\)$/,
     'versione «$1» sconosciuta (questa pagina legge dalla $2 alla $3)'],
    [/^garbled start line/, 'riga d\'inizio guasta (start hh:mm:ss.cc)'],
    [/^garbled end line \(end and milliseconds, (\d+) days at most\)$/,
     'riga di fine guasta (end e i millisecondi, $1 giorni al più)'],
    [/^garbled end line/, 'riga di fine guasta (end e i millisecondi)'],
    [/^the end comes before the last key$/, 'la fine viene prima dell\'ultimo tasto'],
    [/^garbled stop line/, 'riga d\'arresto guasta (stop, i millisecondi e il perché)'],
    [/^the stop comes before the last key$/, 'l\'arresto viene prima dell\'ultimo tasto'],
    [/^garbled key line \(milliseconds, (\d+) days at most, and a key\)$/,
     'riga di tasto guasta (i millisecondi, $1 giorni al più, e il tasto)'],
    [/^garbled key line/, 'riga di tasto guasta (i millisecondi e il tasto)'],
    [/^the time goes backwards$/, 'il tempo torna indietro'],
    [/^unknown key (.*)$/, 'tasto sconosciuto «$1»'],
    [/^too long for a recording \(over (\d+) MiB\)$/,
     'troppo lungo per essere una partita (più di $1 MiB)'],
    [/^too long for a recording/, 'troppo lungo per essere una partita'],
    [/^its lines end in CR alone/, 'le sue righe finiscono con CR da solo, non con LF o CR LF'],
    [/^the file is empty$/, 'è vuoto'],
    [/^a line after the end line$/, 'una riga dopo quella di fine'],
    [/^cut short: no start line$/, 'interrotto: manca la riga d\'inizio'],
  ];

  function italian(what) {
    var shown = shortText(what, 120);
    for (var i = 0; i < faults.length; ++i) {
      if (faults[i][0].test(shown)) {
        return shown.replace(faults[i][0], faults[i][1]);
      }
    }
    return 'non è una partita che questa pagina sa leggere (' + shown + ')';
  }

  // Control and direction characters escaped (one could turn the rest of the line round),
  // and at most `most` characters.
  function shortText(text, most) {
    var escaped = String(text).replace(
        /[\u0000-\u001f\u007f-\u009f\u200e\u200f\u202a-\u202e\u2066-\u2069]/g,
        function(character) {
          return '\\u' + ('000' + character.charCodeAt(0).toString(16)).slice(-4);
        });
    var characters = Array.from(escaped.slice(0, most * 2));
    return characters.length > most ? characters.slice(0, most - 1).join('') + '…' : escaped;
  }

  function refusal(line, what) {
    return line > 0 ? source + ', riga ' + line + ': ' + what : source + ': ' + what;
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
  var endButtons = [];
  var tapHint = null;
  var calledTimer = null;

  function say(words) {
    if (note !== null) {
      note.textContent = shortText(words, 240);
      note.hidden = words === '';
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
    return shortText(name, 60);
  }

  // A dropped file: its size is seen before anything is read, and its text goes to the
  // program in place of the game under way (which stops, and stays kept).
  function playDropped(file) {
    source = shownName(file.name);
    if (file.size > longest) {
      say(refusal(0, tooLong));
      return;
    }
    file.arrayBuffer().then(function(buffer) {
      play(decoded(new Uint8Array(buffer)));
    }).catch(function(error) {
      say(error instanceof Refusal ? refusal(error.line, error.what) :
                                     refusal(0, 'non si può leggere'));
    });
  }

  function play(recordingText) {
    say('');
    pending = recordingText;
    goOn = false;
    brivanteloPage.restart();
  }

  // The bar: what the program says of the replay (Italian, with its keys), and buttons that
  // are those keys.
  function showBar(status) {
    bar.hidden = false;
    document.body.classList.remove('replay-ended');
    barText.textContent = status.text;
    pauseButton.textContent = status.paused ? 'Riprendi' : 'Pausa';
    pauseButton.setAttribute('aria-label', pauseButton.textContent);
    viewerButtons.forEach(function(element) { element.hidden = false; });
    endButtons.forEach(function(element) { element.hidden = true; });
    goOnButton.hidden = false;
  }

  function hideBar() {
    bar.hidden = true;
    document.body.classList.remove('replaying', 'replay-ended');
  }

  // A game that did not end by itself goes on from where it stops.
  function canGoOn(text) {
    return text !== null && text.indexOf('\nstart ') >= 0 && lastLine(text).indexOf('end ') !== 0;
  }

  function showReplayEnded() {
    bar.hidden = false;
    document.body.classList.add('replay-ended');
    barText.textContent = 'Replica finita. Puoi rivederla, giocare da dove finisce o ' +
                          'iniziare una nuova partita.';
    if (!canGoOn(seen)) {
      barText.textContent = 'Replica finita. Puoi rivederla o iniziare una nuova partita.';
    }
    viewerButtons.forEach(function(element) { element.hidden = true; });
    endButtons.forEach(function(element) { element.hidden = false; });
    goOnButton.hidden = !canGoOn(seen);
  }

  function playAgain() {
    if (watched !== null && !brivanteloPage.running()) {
      pending = watched;
      goOn = false;
      brivanteloPage.startAgain();
    }
  }

  function playHere() {
    if (replaying) {
      brivanteloPage.press('Tab');
    } else if (canGoOn(seen) && !brivanteloPage.running()) {
      goOn = true;
      brivanteloPage.startAgain();
    }
  }

  // A tap on the picture while a replay plays pauses it, or lets it go on; the bar lights up
  // to show what was done.
  function tapped() {
    brivanteloPage.press(' ');
    bar.classList.add('called');
    clearTimeout(calledTimer);
    calledTimer = setTimeout(function() { bar.classList.remove('called'); }, 1500);
  }

  function build() {
    var style = document.createElement('style');
    style.textContent =
        '#replay-note[hidden] { display: none; }' +
        // The viewer's bar takes its own room in the panel, for as long as it is there.
        '#replay-bar { flex: 0 0 auto; display: flex; flex-wrap: wrap; align-items: center;' +
        ' justify-content: center; gap: 4px; padding: 4px; background: #001a40;' +
        ' color: #fff; font: bold 15px monospace; transition: background 0.3s; }' +
        '#replay-bar[hidden] { display: none; }' +
        '#replay-bar.called { background: #0050c0; outline: 3px solid #ffff55;' +
        ' outline-offset: -3px; }' +
        '#replay-bar span { flex: 1 1 16em; text-align: center; }' +
        '#replay-tap-hint { display: none; font: 13px sans-serif; }' +
        'body.touch.replaying #replay-tap-hint { display: block; flex-basis: 100%; }' +
        '#replay-bar div { display: flex; flex-wrap: wrap; justify-content: center; gap: 4px; }' +
        '#replay-bar button { font: 14px sans-serif; }' +
        '#replay-bar button[hidden] { display: none; }';
    document.head.appendChild(style);
    var buttons = document.getElementById('replay-buttons');
    // Short words on the buttons, so that the row fits beside the picture of a phone held
    // sideways; their names are whole.
    [['Salva la partita', 'Salva', save], ['Condividi', 'Condividi', share],
     ['Nuova partita', 'Nuova partita', startAfresh]].forEach(function(entry) {
      var element = brivanteloKept.button(entry[0], entry[2]);
      element.textContent = entry[1];
      element.title = entry[0];
      buttons.appendChild(element);
    });
    note = document.createElement('div');
    note.id = 'replay-note';
    note.className = 'page-note';
    note.setAttribute('role', 'status');
    note.hidden = true;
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
    // On a touch screen the picture is the pause key.
    tapHint = document.createElement('span');
    tapHint.id = 'replay-tap-hint';
    tapHint.textContent = 'Tocca lo schermo per la pausa.';
    bar.appendChild(tapHint);
    pauseButton = brivanteloKept.button('Pausa', function() { brivanteloPage.press(' '); });
    viewerButtons = [pauseButton,
                     brivanteloKept.button('−', function() { brivanteloPage.press('-'); }),
                     brivanteloKept.button('+', function() { brivanteloPage.press('+'); })];
    viewerButtons[1].setAttribute('aria-label', 'Più lenta');
    viewerButtons[2].setAttribute('aria-label', 'Più veloce');
    goOnButton = brivanteloKept.button('Gioca da qui', playHere);
    endButtons = [brivanteloKept.button('Rivedi', playAgain),
                  brivanteloKept.button('Inizia una nuova partita', startAfresh)];
    endButtons[1].textContent = 'Nuova partita';
    var keys = document.createElement('div');
    viewerButtons.concat([goOnButton], endButtons).forEach(function(element) {
      keys.appendChild(element);
    });
    bar.appendChild(keys);
    var touchKeys = document.getElementById('touch-keys');
    touchKeys.parentNode.insertBefore(bar, touchKeys);

    window.addEventListener('brivantelo-replay-tap', tapped);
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
    if (!replaying) {
      return false;
    }
    replaying = false;
    seen = recorded;
    document.body.classList.remove('replaying');
    showReplayEnded();
    return true;
  });

  // --- A recording in the address: read before the program starts. Once read it leaves the
  // address, so that starting again plays a game of one's own.

  if (location.hash.indexOf(prefix) === 0) {
    var encoded = location.hash.slice(prefix.length);
    history.replaceState(null, '', location.pathname + location.search);
    Module['preRun'] = [].concat(Module['preRun'] || [], function() {
      addRunDependency('replay');
      Promise.resolve(encoded).then(unpack).then(function(recordingText) {
        encoded = null;
        pending = recordingText;
      }, function(error) {
        encoded = null;
        say(error instanceof Refusal ? refusal(error.line, error.what) :
                                       refusal(0, unreadable));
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
      say(refusal(line, italian(what)));
    },
    // For whoever hands a game on.
    recording: recording,
    link: link,
  };
})();
