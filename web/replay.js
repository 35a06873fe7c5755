// Games kept and played back in the page. "Salva la partita" downloads the game so far as a
// recording, "Condividi" copies a link that plays it back, and a recording dropped on the
// page or opened with #replay= plays back. The program records and replays by itself
// (app/web_main.cpp); this only carries the text in and out, compressed and
// base64url-encoded in links.
var brivanteloReplay = (function() {
  'use strict';

  var prefix = '#replay=';
  // Links longer than this do not go through every chat and mail program whole.
  var linkLimit = 2000;
  var droppedName = 'brivantelo-dropped-name';
  var recorded = '';
  var recordedAt = 0;
  var replaying = null;
  var source = '#replay';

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

  function through(bytes, stream) {
    return new Response(new Blob([bytes]).stream().pipeThrough(stream)).arrayBuffer()
        .then(function(buffer) { return new Uint8Array(buffer); });
  }

  function pack(text) {
    return through(new TextEncoder().encode(text), new CompressionStream('deflate-raw'))
        .then(base64url);
  }

  function unpack(encoded) {
    return through(fromBase64url(encoded), new DecompressionStream('deflate-raw'))
        .then(function(bytes) { return new TextDecoder('utf-8', {fatal: true}).decode(bytes); });
  }

  // --- The recording to hand on: the one played back, or the game so far, ended now when it
  // is still under way (the model's clock keeps to the page's).

  function recording() {
    if (replaying !== null) {
      return replaying;
    }
    var lines = recorded.split('\n').filter(function(line) { return line !== ''; });
    var last = lines.length > 0 ? lines[lines.length - 1] : '';
    if (last.indexOf('end ') === 0) {
      return recorded;
    }
    var time = /^(\d+) /.exec(last);
    var since = Math.floor(performance.now() - recordedAt);
    return recorded + 'end ' + ((time ? Number(time[1]) : 0) + since) + '\n';
  }

  function link() {
    return pack(recording()).then(function(packed) {
      return location.origin + location.pathname + location.search + prefix + packed;
    });
  }

  // --- What the page shows: two small buttons and a line of text.

  var note = null;

  function say(text) {
    if (note !== null) {
      note.textContent = text;
      note.hidden = text === '';
    }
  }

  function save() {
    var anchor = document.createElement('a');
    anchor.href = URL.createObjectURL(new Blob([recording()], {type: 'text/plain'}));
    anchor.download = 'brivantelo-partita.txt';
    document.body.appendChild(anchor);
    anchor.click();
    anchor.remove();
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

  function playDropped(file) {
    file.text().then(pack).then(function(packed) {
      sessionStorage.setItem(droppedName, file.name);
      location.hash = prefix + packed;
      location.reload();
    });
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
        '#replay-note { position: fixed; left: 6px; right: 6px; top: 56px; font: 14px' +
        ' monospace; color: #fff; background: #000c; padding: 4px; overflow-wrap: anywhere; }';
    document.head.appendChild(style);
    var buttons = document.createElement('div');
    buttons.id = 'replay-buttons';
    [['Salva la partita', save], ['Condividi', share]].forEach(function(entry) {
      var button = document.createElement('button');
      button.textContent = entry[0];
      button.setAttribute('aria-label', entry[0]);
      button.addEventListener('click', entry[1]);
      // The keys stay the game's.
      button.addEventListener('mouseup', function() { document.getElementById('screen').focus(); });
      buttons.appendChild(button);
    });
    note = document.createElement('div');
    note.id = 'replay-note';
    note.hidden = true;
    document.body.appendChild(buttons);
    document.body.appendChild(note);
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

  // --- A recording in the address: read before the program starts. Once read it leaves the
  // address, so that starting again plays a game of one's own.

  if (location.hash.indexOf(prefix) === 0) {
    var encoded = location.hash.slice(prefix.length);
    source = sessionStorage.getItem(droppedName) || source;
    sessionStorage.removeItem(droppedName);
    history.replaceState(null, '', location.pathname + location.search);
    Module['preRun'] = [].concat(Module['preRun'] || [], function() {
      addRunDependency('replay');
      Promise.resolve(encoded).then(unpack).then(function(text) {
        replaying = text;
      }, function() {
        say(source + ':1: not a recording');
      }).then(function() {
        removeRunDependency('replay');
      });
    });
  }

  return {
    // From the program.
    replayText: function() { return replaying; },
    recorded: function(text) {
      recorded = text;
      recordedAt = performance.now();
    },
    refused: function(line, what) {
      replaying = null;
      say(source + ':' + line + ': ' + what);
    },
    // For whoever hands a game on.
    recording: recording,
    link: link,
  };
})();
