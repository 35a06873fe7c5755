// The page around the program: the canvas, the keys (the keyboard's, the on-screen row, taps
// and the phone's own keyboard), full screen, the speaker's audio worklet, the screen as text
// for screen readers, and the end of the program.
const brivanteloPage = (() => {
  'use strict';

  // The sound protocol: each segment the program posts is these four numbers, in this order;
  // the audio worklet is handed the same layout.
  const segmentLayout = Object.freeze({start: 0, end: 1, frequency: 2, voice: 3, size: 4});
  // What the program waits for (see brivantelo_wait_kind).
  const waitKind = Object.freeze({nothing: 0, anyKey: 1, typedLine: 2, typedNumber: 3});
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
  const pageNotes = document.getElementById('page-notes');
  const startAgainButton = document.getElementById('start-again');
  const languageButton = document.getElementById('language');
  // What the panel beside or under the picture needs at least, in CSS pixels: its height
  // under the picture, its width beside it (the keys at 48 px high under it, 44 px beside it,
  // and the controls' row; or the replay's bar and the controls; or the controls alone).
  const panelLeast = Object.freeze({
    keys: {under: 320, beside: 200},
    replay: {under: 150, beside: 200},
    controls: {under: 52, beside: 180},
    typing: {under: 0, beside: 0},
  });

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
  // The audio: null until the first gesture, then {context, node}.
  let audio = null;
  let silentFromFrame = 0;
  let silenceTimer = null;
  let suspendedForSilence = false;
  let audioHeld = false;
  // The program is closed to start again at once, with no notice of its end.
  let startsAfresh = false;
  const endedListeners = [];
  let questionCheck = false;
  // The tallest the page has been at this width with the text field left alone: a phone's
  // keyboard is open when the page is much less tall while the field has the focus.
  let fullHeight = 0;
  let fullHeightWidth = 0;

  // A line under the picture, never over it.
  function pageNote(text) {
    const note = document.createElement('div');
    note.className = 'page-note';
    note.setAttribute('role', 'alert');
    note.textContent = text;
    pageNotes.appendChild(note);
  }

  Module['onRuntimeInitialized'] = () => {
    runtimeReady = true;
    if (probe) {
      probe.runtimeReady(performance.now());
    }
  };
  Module['onAbort'] = () => {
    pageNote('Il gioco si è fermato per un errore. Ricarica la pagina per riprovare.');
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
    if (!questionCheck) {
      // Once the program sleeps: it is not called into while it runs.
      questionCheck = true;
      queueMicrotask(followQuestion);
    }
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

  // Puts the w × h rectangle at (x, y) of a width × height picture; `bytes` hold its whole
  // rows. Only a frame that changed the text has the screen reader read it again.
  function putImage(bytes, width, height, x, y, w, h, textChanged) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    context.putImageData(new ImageData(bytes, width, h), 0, y, x, 0, w, h);
    statusLine.hidden = true;
    if (probe) {
      probe.framePut(performance.now(), w * h);
    }
    if (textChanged) {
      textMayHaveChanged();
    }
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
    // A key of a keyboard, not one the phone's own keyboard types into the text field.
    if (event.target !== typing) {
      hideTouchKeys();
    }
    startAudio();
    const key = event.key;
    // Enter or Space on a control of the page's that has the focus is that control's (the
    // on-screen keys are the game's keys).
    if (event.target instanceof HTMLButtonElement && !touchKeys.contains(event.target) &&
        (key === 'Enter' || key === ' ')) {
      return;
    }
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
    // A replay takes no keys of the game: a tap pauses it or lets it go on (replay.js).
    if (document.body.classList.contains('replaying')) {
      window.dispatchEvent(new Event('brivantelo-replay-tap'));
      return;
    }
    const waiting = programWaitsFor();
    if (isQuestion(waiting)) {
      askFor(waiting);
      typing.focus({preventScroll: true});
      layOut();
    } else if (waiting === waitKind.anyKey) {
      push('K ', event.timeStamp);
    }
  });
  // The mouse events a browser sends after a tap (and a click's) would move the focus to the
  // canvas, and a phone would close the keyboard the tap has just opened.
  picture.addEventListener('mousedown', (event) => event.preventDefault());
  // A tap's click is no second key.
  picture.addEventListener('click', (event) => event.preventDefault());

  function isQuestion(kind) {
    return kind === waitKind.typedLine || kind === waitKind.typedNumber;
  }

  // The phone's keyboard for the answer: digits for a number, plain letters (no capitals or
  // corrections of its own) for a name.
  function askFor(kind) {
    const mode = kind === waitKind.typedNumber ? 'numeric' : 'text';
    if (typing.inputMode !== mode) {
      typing.inputMode = mode;
    }
  }

  // What the program waits for now that it sleeps: the text field's keyboard follows the
  // question, and goes once no question is asked.
  function followQuestion() {
    questionCheck = false;
    const waiting = programWaitsFor();
    if (isQuestion(waiting)) {
      askFor(waiting);
    } else if (waiting === waitKind.anyKey && document.activeElement === typing) {
      typing.blur();
    }
  }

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
    if (!document.body.classList.contains('touch')) {
      document.body.classList.add('touch');
      layOut();
    }
  }

  function hideTouchKeys() {
    if (document.body.classList.contains('touch')) {
      document.body.classList.remove('touch');
      layOut();
    }
  }

  // A key's mouse events (after a tap too) leave the focus where it is.
  touchKeys.addEventListener('mousedown', (event) => event.preventDefault());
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

  fullScreenButton.addEventListener('click', toggleFullScreen);
  fullScreenButton.addEventListener('mousedown', (event) => event.preventDefault());

  // --- The language of the game's screens: Italian unless the player chose English with the
  // page's control, never from the browser's language. The program reads the choice from the
  // storage as each screen begins (app/web_main.cpp); where the storage takes nothing, the
  // control still shows the choice of this visit.

  const languageKey = 'brivantelo-language';
  // What the control offers while each language is shown, named in the language it offers.
  const languageOffers = Object.freeze({
    it: {language: 'en', label: 'English', name: 'Play in English'},
    en: {language: 'it', label: 'Italiano', name: 'Gioca in italiano'},
  });
  let language = keptLanguage();

  function keptLanguage() {
    try {
      return localStorage.getItem(languageKey) === 'en' ? 'en' : 'it';
    } catch (refused) {
      return 'it';
    }
  }

  function keepLanguage(chosen) {
    try {
      localStorage.setItem(languageKey, chosen);
    } catch (refused) {
      // A full storage still lets an English choice go.
      try {
        if (chosen === 'it') {
          localStorage.removeItem(languageKey);
        }
      } catch (alsoRefused) {
        // Chosen for this visit only.
      }
    }
  }

  function showLanguage() {
    const offer = languageOffers[language];
    languageButton.textContent = offer.label;
    languageButton.lang = offer.language;
    languageButton.title = offer.name;
    languageButton.setAttribute('aria-label', offer.name);
  }

  function switchLanguage() {
    language = languageOffers[language].language;
    keepLanguage(language);
    showLanguage();
  }

  // At the end of a press or tap, wherever the first touch's keys have moved the control;
  // its mouse events leave the focus where it is (the text field, and the phone's keyboard).
  languageButton.addEventListener('pointerup', (event) => {
    if (event.isPrimary && event.button <= 0) {
      switchLanguage();
    }
  });
  languageButton.addEventListener('mousedown', (event) => event.preventDefault());
  // From the keyboard, the keys are the game's again once the language is chosen.
  languageButton.addEventListener('click', (event) => {
    if (event.detail === 0) {
      switchLanguage();
      canvas.focus({preventScroll: true});
    }
  });
  // Chosen in another tab of the page.
  window.addEventListener('storage', (event) => {
    if (event.key === languageKey || event.key === null) {
      language = keptLanguage();
      showLanguage();
    }
  });
  showLanguage();

  // --- The layout: the picture at the top and the panel under it, or the picture at the
  // whole height and the panel beside it where the width leaves the panel its least width.
  // The page is as tall as the visual viewport, so that with a phone's keyboard open the
  // picture and the question stay in view.

  function panelNeeds() {
    const classes = document.body.classList;
    if (classes.contains('keyboard-open')) {
      return panelLeast.typing;
    }
    if (classes.contains('replaying') || classes.contains('replay-ended')) {
      return panelLeast.replay;
    }
    return classes.contains('touch') ? panelLeast.keys : panelLeast.controls;
  }

  function keyboardOpen(width, height) {
    if (width !== fullHeightWidth) {
      fullHeightWidth = width;
      fullHeight = 0;
    }
    if (document.activeElement !== typing) {
      fullHeight = Math.max(fullHeight, height);
      return false;
    }
    fullHeight = Math.max(fullHeight, height);
    return height < fullHeight * 0.8;
  }

  function layOut() {
    const body = document.body;
    const view = window.visualViewport;
    const zoomed = view && view.scale > 1.01;
    const height = view && !zoomed ? view.height : innerHeight;
    const width = view && !zoomed ? view.width : innerWidth;
    body.style.setProperty('--page-height', `${height}px`);
    body.classList.toggle('keyboard-open', keyboardOpen(width, height));
    const style = getComputedStyle(body);
    const inner = [width - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
                   height - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom)];
    const least = panelNeeds();
    const side = inner[0] >= inner[1] * 4 / 3 + least.beside;
    body.classList.toggle('side', side);
    body.style.setProperty('--panel-least', `${side ? least.beside : least.under}px`);
    if (view && !zoomed && (scrollX !== 0 || scrollY !== 0)) {
      scrollTo(0, 0);
    }
  }

  window.addEventListener('resize', layOut);
  if (window.visualViewport) {
    visualViewport.addEventListener('resize', layOut);
    visualViewport.addEventListener('scroll', layOut);
  }
  typing.addEventListener('focus', layOut);
  typing.addEventListener('blur', layOut);
  new MutationObserver(layOut).observe(document.body, {attributes: true,
                                                       attributeFilter: ['class']});
  layOut();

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

  // A listener that shows the end its own way (a replay's) returns true.
  function ended() {
    hasEnded = true;
    const toldElsewhere = endedListeners.map((listener) => listener()).some(Boolean);
    if (startsAfresh) {
      startsAfresh = false;
      startAgain();
      return;
    }
    endNotice.hidden = toldElsewhere;
    showText(endText);
  }
  startAgainButton.addEventListener('click', () => startAgain());
  startAgainButton.addEventListener('mousedown', (event) => event.preventDefault());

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
    // The language chosen for the game's screens, 'it' or 'en' (also where the storage
    // keeps nothing).
    language: () => language,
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
