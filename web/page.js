// The page around the program: the canvas, the keys (the keyboard's, the on-screen row, taps
// and the phone's own keyboard), full screen, the speaker's audio worklet, the screen as text
// for screen readers, and the end of the program.
const brivanteloPage = (() => {
  'use strict';

  // The sound protocol: each segment the program posts is these four numbers, in this order;
  // the audio worklet is handed the same layout.
  const segmentLayout = Object.freeze({start: 0, end: 1, frequency: 2, voice: 3, size: 4});
  // What the program waits for (see brivantelo_wait_kind).
  const waitKind = Object.freeze({nothing: 0, anyKey: 1, typedLine: 2});
  // The live region is brought up to date at most this often.
  const readerIntervalMs = 250;
  // What the text field holds between two inputs: something for a phone's Backspace to erase.
  const typingRest = '.';
  const endText = 'Il programma è terminato. Premi un tasto per ricominciare.';
  // The longest delay a timer takes; a longer sleep wakes then and sleeps on.
  const longestTimerMs = 0x7FFFFFFF;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const picture = document.getElementById('picture');
  const typing = document.getElementById('typing');
  const reader = document.getElementById('screen-text');
  const statusLine = document.getElementById('status');
  const endNotice = document.getElementById('ended');
  const touchKeys = document.getElementById('touch-keys');
  const fullScreenButton = document.getElementById('full-screen');

  // What the test variant of the page watches (page_hooks.js); null in the page itself.
  let probe = null;

  const inputs = [];
  let runtimeReady = false;
  let wakeProgram = null;
  let sleepTimer = null;
  let deviceWidth = 0;
  let deviceHeight = 0;
  let sizeChanged = false;
  let hasEnded = false;
  let eventBuffer = 0;
  let readerTimer = null;
  let readerCheckedAt = -Infinity;
  let readerText = '';
  let pointingTimer = null;
  // The audio: null until the first gesture, then {context, node}.
  let audio = null;
  let silentFromFrame = 0;
  let silenceTimer = null;
  let suspendedForSilence = false;
  let audioHeld = false;
  // The program is closed to start again at once, with no notice of its end.
  let startsAfresh = false;
  const endedListeners = [];

  function showStatus(text) {
    statusLine.textContent = text;
    statusLine.hidden = false;
  }

  Module['onRuntimeInitialized'] = () => {
    runtimeReady = true;
    if (probe) {
      probe.runtimeReady(performance.now());
    }
  };
  Module['onAbort'] = () => {
    showStatus('Il gioco si è fermato per un errore. Ricarica la pagina per riprovare.');
  };

  // --- Sleeping and waking the program.

  function wake() {
    if (wakeProgram !== null) {
      const resume = wakeProgram;
      wakeProgram = null;
      clearTimeout(sleepTimer);
      if (probe) {
        probe.woke(performance.now());
      }
      resume();
    }
  }

  function sleep(ms, wakeUp) {
    if (probe) {
      probe.slept(performance.now());
    }
    if (inputs.length > 0 || sizeChanged) {
      wakeUp();
      return;
    }
    wakeProgram = wakeUp;
    sleepTimer = setTimeout(wake, Math.min(ms, longestTimerMs));
  }

  // A page that was frozen (a hidden tab, a phone's browser in the background) may have lost
  // the timer it slept on: it wakes when it comes back.
  document.addEventListener('resume', wake);
  document.addEventListener('visibilitychange', wake);
  window.addEventListener('pageshow', wake);

  function push(event, timeStamp) {
    if (inputs.length < 256) {
      inputs.push(event);
    }
    if (probe) {
      probe.input(timeStamp);
    }
    wake();
  }

  // Asks the program whether an input event means anything to it (the page decides nothing
  // about keys itself).
  function meansInput(event) {
    if (!runtimeReady || hasEnded) {
      return false;
    }
    if (eventBuffer === 0) {
      eventBuffer = Module._malloc(64);
    }
    stringToUTF8(event, eventBuffer, 64);
    return Module._brivantelo_key_known(eventBuffer) === 1;
  }

  function programWaitsFor() {
    return runtimeReady && !hasEnded && wakeProgram !== null ? Module._brivantelo_wait_kind() :
                                                               waitKind.nothing;
  }

  // --- The canvas: its backing store is exactly its size in device pixels, so the browser
  // never scales the picture; the program scales it itself.

  function measured() {
    const box = canvas.getBoundingClientRect();
    return [Math.round(box.width * devicePixelRatio), Math.round(box.height * devicePixelRatio)];
  }

  function resizedTo(size) {
    if (size[0] !== deviceWidth || size[1] !== deviceHeight) {
      [deviceWidth, deviceHeight] = size;
      sizeChanged = true;
      wake();
    }
  }
  resizedTo(measured());

  // The exact device-pixel size where the browser reports one that fits the CSS size and
  // the pixel ratio (an emulated ratio is not always in it).
  function observed(entry) {
    const css = [Math.round(entry.contentRect.width * devicePixelRatio),
                 Math.round(entry.contentRect.height * devicePixelRatio)];
    const box = entry.devicePixelContentBoxSize;
    if (box && Math.abs(box[0].inlineSize - css[0]) <= 1 &&
        Math.abs(box[0].blockSize - css[1]) <= 1) {
      return [box[0].inlineSize, box[0].blockSize];
    }
    return css;
  }

  function watchPixelRatio() {
    if (!window.matchMedia) {
      return;
    }
    const query = matchMedia(`(resolution: ${devicePixelRatio}dppx)`);
    const changed = () => {
      query.removeEventListener('change', changed);
      resizedTo(measured());
      watchPixelRatio();
    };
    query.addEventListener('change', changed);
  }
  watchPixelRatio();

  if (typeof ResizeObserver !== 'undefined') {
    const observer = new ResizeObserver((entries) => {
      resizedTo(observed(entries[entries.length - 1]));
    });
    try {
      observer.observe(canvas, {box: 'device-pixel-content-box'});
    } catch (e) {
      observer.observe(canvas);
    }
  }
  window.addEventListener('resize', () => resizedTo(measured()));

  function canvasSize() {
    sizeChanged = false;
    return [deviceWidth, deviceHeight];
  }

  function putImage(bytes, width, height, top, bottom) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    context.putImageData(new ImageData(bytes, width, bottom - top), 0, top);
    statusLine.hidden = true;
    if (probe) {
      probe.framePut(performance.now());
    }
    textMayHaveChanged();
  }

  // --- The screen as text, for screen readers. A frame may have changed the text; a blink
  // changes none, so the region is left alone then.

  function textMayHaveChanged() {
    if (readerTimer !== null) {
      return;
    }
    const wait = readerCheckedAt + readerIntervalMs - performance.now();
    if (wait <= 0) {
      // Once the program sleeps again: it is not called into while it runs.
      readerTimer = 0;
      queueMicrotask(readText);
    } else {
      readerTimer = setTimeout(readText, wait);
    }
  }

  function readText() {
    readerTimer = null;
    readerCheckedAt = performance.now();
    if (hasEnded) {
      return;
    }
    showText(UTF8ToString(Module._brivantelo_readable_text()));
  }

  function showText(text) {
    if (text !== readerText) {
      readerText = text;
      reader.textContent = text;
    }
  }

  // --- Keys. The game's keys are kept from the browser (F1 is its help, Esc ends its full
  // screen); shortcuts with Ctrl, Alt or Meta stay the browser's, but for Ctrl+C and Ctrl+Z
  // (the character 26, also where the text field would take it as undo).

  function withCtrl(event, letter) {
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    const key = (event.key || '').toLowerCase();
    return event.ctrlKey && !altGraph &&
           (key === letter || event.code === `Key${letter.toUpperCase()}`);
  }

  window.addEventListener('keydown', (event) => {
    if (event.isComposing) {
      return;
    }
    hideTouchKeys();
    startAudio();
    const key = event.key;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if (key === 'F11') {
      event.preventDefault();
      if (!event.repeat) {
        toggleFullScreen();
      }
      return;
    }
    if (key === 'Pause' || key === 'Cancel' || withCtrl(event, 'c')) {
      event.preventDefault();
      push('B', event.timeStamp);
      return;
    }
    const ctrlZ = withCtrl(event, 'z');
    if ((event.ctrlKey || event.altKey || event.metaKey) && !altGraph && !ctrlZ) {
      return;
    }
    if (hasEnded) {
      event.preventDefault();
      if (!event.repeat) {
        startAgain();
      }
      return;
    }
    const input = ctrlZ ? 'KCtrl+z' : `K${key}`;
    if (meansInput(input)) {
      event.preventDefault();
      push(input, event.timeStamp);
    }
  });

  // --- Touch. A tap on the picture is a key where the program waits for any key; where it
  // waits for a typed line, it focuses the text field, so that a phone opens its keyboard.
  // What is typed there reaches the program as typed keys.

  // The end of a tap rather than its click, which a browser may leave out after a touch that
  // changed the page (the on-screen keys appearing).
  picture.addEventListener('pointerup', (event) => {
    if (!event.isPrimary || event.button > 0) {
      return;
    }
    startAudio();
    if (hasEnded) {
      startAgain();
      return;
    }
    // A replay takes no keys of the game: a tap shows the viewer's controls instead.
    if (document.body.classList.contains('replaying')) {
      window.dispatchEvent(new Event('brivantelo-replay-tap'));
      return;
    }
    const waiting = programWaitsFor();
    if (waiting === waitKind.typedLine) {
      typing.focus({preventScroll: true});
    } else if (waiting === waitKind.anyKey) {
      push('K ', event.timeStamp);
    }
  });

  function restTyping() {
    typing.value = typingRest;
    typing.setSelectionRange(typingRest.length, typingRest.length);
  }
  restTyping();

  function typed(text, timeStamp) {
    for (const character of text) {
      push(character === '\n' ? 'KEnter' : `C${character}`, timeStamp);
    }
  }

  typing.addEventListener('input', (event) => {
    if (event.isComposing) {
      return;
    }
    const type = event.inputType || '';
    if (type === 'insertLineBreak' || type === 'insertParagraph') {
      push('KEnter', event.timeStamp);
    } else if (type.startsWith('delete')) {
      push('KBackspace', event.timeStamp);
    } else if (event.data) {
      typed(event.data, event.timeStamp);
    }
    restTyping();
  });
  typing.addEventListener('compositionend', (event) => {
    typed(event.data || '', event.timeStamp);
    restTyping();
  });

  // The on-screen keys, for touch devices without a keyboard.

  function showTouchKeys() {
    document.body.classList.add('touch');
  }

  function hideTouchKeys() {
    document.body.classList.remove('touch');
  }

  touchKeys.addEventListener('pointerdown', (event) => {
    const button = event.target.closest('button');
    if (!button) {
      return;
    }
    // The text field keeps the focus, and the phone its keyboard.
    event.preventDefault();
    startAudio();
    if (hasEnded) {
      startAgain();
      return;
    }
    push(`K${button.dataset.key}`, event.timeStamp);
  });
  if (window.matchMedia && matchMedia('(pointer: coarse)').matches &&
      !matchMedia('(any-pointer: fine)').matches) {
    showTouchKeys();
  }
  window.addEventListener('touchstart', () => {
    showTouchKeys();
    startAudio();
  }, {passive: true});

  // --- Full screen.

  function toggleFullScreen() {
    const root = document.documentElement;
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (root.requestFullscreen) {
      root.requestFullscreen().catch(() => {});
    }
  }

  fullScreenButton.addEventListener('click', () => {
    toggleFullScreen();
    canvas.focus();
  });

  window.addEventListener('mousemove', () => {
    document.body.classList.add('pointing');
    clearTimeout(pointingTimer);
    pointingTimer = setTimeout(() => document.body.classList.remove('pointing'), 3000);
  });

  // --- Sound. Browsers start audio only after a gesture: the first key or touch. A context
  // silent for two seconds is suspended, so that a waiting game costs no audio rendering;
  // the next sound resumes it, and its frames go on from where they stopped.

  function startAudio() {
    if (audio !== null) {
      // A context the browser held back may start now; one resting in silence rests on.
      if (audio.context && audio.context.state === 'suspended' && !suspendedForSilence) {
        audio.context.resume().catch(() => {});
      }
      return;
    }
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    let audioContext = null;
    try {
      audioContext =
          AudioContextClass ? new AudioContextClass({sampleRate: 48000, latencyHint: 'interactive'}) :
                              null;
    } catch (e) {
      audioContext = null;
    }
    audio = {context: audioContext, node: null};
    if (audioContext === null) {
      return;
    }
    // The speaker, then what the test variant adds to it, in that order.
    const workletModules = ['speaker_worklet.js', ...(probe ? probe.workletModules : [])];
    Promise.all([
      workletModules.reduce((loaded, name) => loaded.then(() =>
                                audioContext.audioWorklet.addModule(name)), Promise.resolve()),
      fetch('speaker_synth.wasm').then((response) => response.arrayBuffer()),
    ]).then(([, module]) => {
      const node = new AudioWorkletNode(audioContext, 'brivantelo-speaker', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [1],
        processorOptions: {module, segmentLayout},
      });
      node.port.onmessage = (message) => {
        if (probe) {
          probe.audioMessage(message.data);
        }
      };
      node.connect(audioContext.destination);
      audio.node = node;
      watchSilence();
    }).catch(() => {
      audio.node = null;
    });
    audioContext.resume().catch(() => {});
  }

  function watchSilence() {
    if (silenceTimer !== null) {
      return;
    }
    silenceTimer = setTimeout(() => {
      silenceTimer = null;
      if (audio === null || audio.node === null || audio.context.state !== 'running') {
        return;
      }
      const frame = audio.context.currentTime * audio.context.sampleRate;
      if (!audioHeld && frame > silentFromFrame + 2 * audio.context.sampleRate) {
        suspendedForSilence = true;
        audio.context.suspend().catch(() => {});
      } else {
        watchSilence();
      }
    }, 1000);
  }

  function wakeAudio() {
    if (suspendedForSilence) {
      suspendedForSilence = false;
      audio.context.resume().catch(() => {});
    }
    watchSilence();
  }

  function audioFrame() {
    if (audio === null || audio.node === null) {
      return -1;
    }
    const state = audio.context.state;
    if (state !== 'running' && !(state === 'suspended' && suspendedForSilence)) {
      return -1;
    }
    return Math.round(audio.context.currentTime * audio.context.sampleRate);
  }

  function postSegments(segments) {
    if (probe) {
      probe.segments(segments);
    }
    if (audio !== null && audio.node !== null) {
      for (let i = segmentLayout.end; i < segments.length; i += segmentLayout.size) {
        silentFromFrame = Math.max(silentFromFrame, segments[i]);
      }
      wakeAudio();
      audio.node.port.postMessage({segments}, [segments.buffer]);
    }
  }

  // --- The end of the program: the last picture stays, with a notice over it, until a key
  // or a tap starts the program again from its title.

  function ended() {
    hasEnded = true;
    endedListeners.forEach((listener) => listener());
    if (startsAfresh) {
      startsAfresh = false;
      startAgain();
      return;
    }
    endNotice.hidden = false;
    showText(endText);
  }

  function startAgain() {
    if (!hasEnded) {
      return;
    }
    hasEnded = false;
    endNotice.hidden = true;
    inputs.length = 0;
    // Called from the event, not from the program: main runs until its first sleep.
    setTimeout(() => Module._main(0, 0), 0);
  }

  // The program under way ends at once, and starts again: it then finds what the page holds
  // for it (a new game, or a game to go on with).
  function restart() {
    if (hasEnded) {
      startAgain();
    } else if (runtimeReady) {
      startsAfresh = true;
      // What was still to come is the old program's.
      inputs.length = 0;
      push('X', performance.now());
    }
  }

  return {
    segmentLayout,
    sleep,
    nextInput: () => (inputs.length > 0 ? inputs.shift() : null),
    canvasSize,
    putImage,
    audioFrame,
    postSegments,
    ended,
    // For the games kept and replayed (replay.js, kept_game.js).
    press: (name) => {
      startAudio();
      if (runtimeReady && !hasEnded) {
        push(`K${name}`, performance.now());
      }
    },
    running: () => runtimeReady && !hasEnded,
    restart,
    startAgain,
    whenEnded: (listener) => endedListeners.push(listener),
    // For the test variant of the page.
    watch: (watcher) => {
      probe = watcher;
    },
    sleeping: () => wakeProgram !== null,
    hasEnded: () => hasEnded,
    audio: () => audio,
    holdAudio: (held) => {
      audioHeld = held;
      if (held) {
        wakeAudio();
      }
    },
  };
})();
