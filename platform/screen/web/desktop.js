// The page's side of the web screen: a desktop the shape of the monitor, its size chosen at the
// start, shown whole in the viewport at whatever scale fits, the program's top-level windows drawn
// on it with their frames, presents on a canvas in each window's client area, message boxes as
// dialogs, on-screen keys for touch, a note while the program waits for the page's focus, and the
// browser's keys, focus and visibility queued for the program. The program's thread comes back
// here whenever it sleeps (Asyncify). The numbers shared with the C++ side are PageContract's
// (page_contract.js, written from page_contract.cmake).
//
// The page that loads the program passes, in the object given to createDemo:
//   desktop    the element to show the desktop in (else one covering the page is made)
//   onPresent  called after each present with the count so far and the picture presented (an
//              ImageData, drawn on the canvas when the browser next renders the page)
//   onWaiting  called with true when the program starts waiting for input, false when it wakes

mergeInto(LibraryManager.library, {
  $Desktop__deps: ['$PageContract'],
  $Desktop: {
    view: null,    // the element the desktop is shown in, covering the viewport
    screen: null,  // the desktop itself, `size` desktop pixels shown `scale` CSS pixels each
    keys: null,    // the on-screen keys
    note: null,    // what the page says while the program waits for its focus
    hint: null,    // the program's keys, said for a few seconds at the start
    size: {width: 0, height: 0},
    scale: 1,
    windows: null, // a Map: window id -> {state, element, title, text, client, canvas, ...}
    queue: [],
    queueLimit: 512,
    waiter: null,       // wakes the program from web_wait_event (it is asleep while set)
    sleeper: null,      // wakes the program from web_sleep_until
    channel: null,
    active: true,
    boxOpen: false,
    presents: 0,
    listeners: [],
    touched: false,         // the user has touched the page: the on-screen keys are offered
    altsDown: null,         // a Set: the codes of the Alt keys reported down and not up
    keysTimer: 0,
    tapTimer: 0,     // shows the keys after a tap (see web_open)
    hintTimer: 0,
    viewWatch: null, // a ResizeObserver on the view

    // The smallest desktop: room for the program's framed 640x480 window with a margin.
    minimumWidth: 720,
    minimumHeight: 460,
    // A title bar's least height and its text's least size, in CSS pixels as shown, so that the
    // title stays readable and the close button takes a finger (24x24) however small the desktop
    // is shown.
    titleBarLeast: 28,
    titleTextLeast: 12,
    keysHeight: 56,

    // The title bar's colours, of the windows and the message boxes alike.
    captionStyle: 'background:linear-gradient(90deg,#000080,#1084d0);color:#fff;',

    // A new element: its class and style when given, last child of `parent` when given.
    make: function(tag, className, css, parent) {
      var element = document.createElement(tag);
      if (className) {
        element.className = className;
      }
      if (css) {
        element.style.cssText = css;
      }
      if (parent) {
        parent.appendChild(element);
      }
      return element;
    },

    listen: function(target, type, handler, options) {
      target.addEventListener(type, handler, options);
      Desktop.listeners.push([target, type, handler, options]);
    },

    push: function(event) {
      if (Desktop.queue.length >= Desktop.queueLimit) {
        // A program that does not read its input loses the oldest of it, as a full queue does.
        Desktop.queue.shift();
      }
      Desktop.queue.push(event);
      if (Desktop.waiter) {
        var wake = Desktop.waiter;
        Desktop.waiter = null;
        wake();
      }
    },

    // The desktop for the monitor the browser is on, `width` by `height` CSS pixels, `ratio`
    // device pixels each: the monitor's shape (its device pixels' shape, which CSS pixels may
    // round) and its size in CSS pixels, so that a window is as large as on a plain monitor of
    // that shape, and in full screen the covering window is exactly the monitor. Never smaller
    // than the smallest desktop: a small monitor gets a larger desktop of its shape, which the
    // page shows scaled down to it. A monitor upright (a phone held so) has a desktop of the
    // picture's shape, 16:10, as wide as the monitor: the program's pictures are made for
    // monitors standing on their long side, and so its full screen fills the phone's width
    // undistorted, and its framed window, on a screen that is not tall, has no bands. It stays
    // for the program's life: the page scales it into whatever the viewport becomes.
    chooseSize: function(width, height, ratio) {
      width = Math.max(1, width);
      height = Math.max(1, height);
      var shape = Math.round(width * ratio) / Math.max(1, Math.round(height * ratio));
      if (shape < 1) {
        shape = 16 / 10;
      }
      height = width / shape;
      var grow = Math.max(1, Desktop.minimumWidth / width, Desktop.minimumHeight / height);
      return {width: Math.round(width * grow), height: Math.round(height * grow)};
    },

    // The program runs while the page is shown and has the focus.
    checkActive: function() {
      var active = document.visibilityState === 'visible' && document.hasFocus();
      if (active !== Desktop.active) {
        Desktop.active = active;
        Desktop.push({kind: active ? PageContract.kind.activate : PageContract.kind.deactivate});
      }
      Desktop.showNote();
    },

    // While the program waits for the page's focus, the page says so, quietly, over the picture.
    showNote: function() {
      Desktop.note.style.display = Desktop.waiter && !Desktop.active ? 'flex' : 'none';
    },

    makeNote: function() {
      var note = Desktop.make('div', 'demo-note', 'position:absolute;left:50%;top:50%;' +
          'transform:translate(-50%,-50%);display:none;flex-direction:column;' +
          'align-items:center;gap:4px;padding:10px 16px;border-radius:6px;' +
          'background:rgba(0,0,0,.6);color:#fff;font:15px system-ui,sans-serif;' +
          'text-align:center;pointer-events:none;z-index:2', Desktop.view);
      note.setAttribute('role', 'status');
      Desktop.make('span', null, 'font-weight:bold', note).textContent = 'Paused';
      Desktop.make('span', null, null, note).textContent = 'Click or tap to go on';
      return note;
    },

    // The program's keys, said for a few seconds when it starts (on a touch screen the on-screen
    // keys say it, and take its place).
    makeHint: function() {
      var hint = Desktop.make('div', 'demo-hint', 'position:absolute;left:50%;bottom:12px;' +
          'transform:translateX(-50%);padding:4px 10px;border-radius:4px;' +
          'background:rgba(0,0,0,.6);color:#fff;font:13px system-ui,sans-serif;' +
          'white-space:nowrap;pointer-events:none;transition:opacity .6s;z-index:2',
          Desktop.view);
      hint.textContent = 'Alt+Enter: full screen \u00b7 Esc: end the demo';
      Desktop.hintTimer = setTimeout(function() { hint.style.opacity = '0'; }, 5000);
      return hint;
    },

    pushKey: function(down, code, key, alt, composing) {
      Desktop.push({kind: down ? PageContract.kind.keyDown : PageContract.kind.keyUp, alt: alt,
                    composing: composing, code: code, key: key});
    },

    keyEvent: function(down, event) {
      if (Desktop.boxOpen) {
        // A message box takes the keys while it is up, Escape and Enter as its own.
        return;
      }
      var usedByProgram = event.code === 'Escape' || event.key === 'Alt' ||
          ((event.code === 'Enter' || event.code === 'NumpadEnter') && event.altKey);
      if (usedByProgram) {
        event.preventDefault();
      }
      var code = String(event.code || ''), key = String(event.key || '');
      // Keys held while the focus leaves stay down for the program, as on Windows: the page
      // reports only the presses and releases it is told of. Alt is the exception the browser
      // allows: every key event says whether it is held, so an Alt that went up elsewhere goes
      // up before the next key, which then comes without it as on Windows.
      if (!event.altKey && key !== 'Alt') {
        Desktop.altsDown.forEach(function(altCode) {
          Desktop.pushKey(false, altCode, 'Alt', false, false);
        });
        Desktop.altsDown.clear();
      }
      if (key === 'Alt') {
        if (down) {
          Desktop.altsDown.add(code);
        } else {
          Desktop.altsDown.delete(code);
        }
      }
      Desktop.pushKey(down, code, key, event.altKey, event.isComposing || event.keyCode === 229);
    },

    // The on-screen keys send what the keyboard would.
    pressAltEnter: function() {
      Desktop.pushKey(true, 'AltLeft', 'Alt', true, false);
      Desktop.pushKey(true, 'Enter', 'Enter', true, false);
      Desktop.pushKey(false, 'Enter', 'Enter', true, false);
      Desktop.pushKey(false, 'AltLeft', 'Alt', false, false);
    },
    pressEscape: function() {
      Desktop.pushKey(true, 'Escape', 'Escape', false, false);
      Desktop.pushKey(false, 'Escape', 'Escape', false, false);
    },

    coversScreen: function() {
      var covers = false;
      Desktop.windows.forEach(function(shown) {
        var s = shown.state;
        covers = covers || (s.form === PageContract.form.coversScreen && s.visible && !s.minimized);
      });
      return covers;
    },

    makeKeys: function() {
      var bar = Desktop.make('div', 'demo-keys', 'position:absolute;left:0;right:0;bottom:0;' +
          'height:' + Desktop.keysHeight + 'px;display:none;justify-content:center;' +
          'align-items:center;gap:12px;transition:opacity .4s;touch-action:manipulation',
          Desktop.view);
      // Each key says what it does, and in small print the keyboard's key for it.
      var key = function(name, keyName, press) {
        var button = Desktop.make('button', 'demo-key', 'min-width:104px;min-height:44px;' +
            'display:flex;flex-direction:column;align-items:center;justify-content:center;' +
            'font:bold 15px/1.1 system-ui,sans-serif;color:#000;background:#c0c0c0;' +
            'border:2px solid;border-color:#fff #404040 #404040 #fff', bar);
        button.type = 'button';
        button.tabIndex = -1; // the keyboard's keys are the program's, Tab and Enter included
        Desktop.make('span', null, null, button).textContent = name;
        Desktop.make('span', null, 'font-weight:normal;font-size:11px;color:#303030',
                     button).textContent = keyName;
        button.setAttribute('aria-label', name);
        // The program keeps the keyboard's focus; the button takes none.
        button.addEventListener('mousedown', function(event) { event.preventDefault(); });
        button.addEventListener('click', function() {
          press();
          Desktop.showKeys();
        });
      };
      key('Full screen', 'Alt+Enter', Desktop.pressAltEnter);
      key('Quit', 'Esc', Desktop.pressEscape);
      return bar;
    },

    // After a touch the keys are shown: in a strip of their own below the desktop while no
    // window covers the screen (so they never hide the picture), over the picture for a few
    // seconds otherwise.
    showKeys: function() {
      Desktop.tapTimer = 0;
      Desktop.touched = true;
      Desktop.hint.style.display = 'none'; // the keys say what they do
      clearTimeout(Desktop.keysTimer);
      var docked = !Desktop.coversScreen();
      var bar = Desktop.keys;
      bar.style.display = 'flex';
      bar.style.opacity = '1';
      bar.style.pointerEvents = '';
      bar.style.background = docked ? '#000' : 'rgba(0,0,0,.5)';
      if (!docked) {
        Desktop.keysTimer = setTimeout(function() {
          bar.style.opacity = '0';
          bar.style.pointerEvents = 'none';
        }, 3000);
      }
      Desktop.fit();
    },

    // Shows the whole desktop in the viewport, as large as fits, centred, with its edges on
    // device pixels (and the keys' strip below it, when it is shown). Everything on it is laid
    // out at the scale it is shown at, not scaled afterwards, so that text is drawn sharp.
    fit: function() {
      var view = Desktop.view;
      var width = view.clientWidth, height = view.clientHeight;
      if (Desktop.touched && !Desktop.coversScreen()) {
        height = Math.max(1, height - Desktop.keysHeight);
      }
      var fits = function(above) {
        return Math.min(width / Desktop.size.width,
                        Math.max(1, height - above) / Desktop.size.height);
      };
      // Room above the desktop for a title bar grown past its top edge (twice, since a smaller
      // scale grows it more).
      var scale = fits(0);
      var above = Desktop.grownAbove(scale);
      if (above > 0) {
        scale = fits(Desktop.grownAbove(fits(above)));
        above = Desktop.grownAbove(scale);
      }
      var ratio = window.devicePixelRatio || 1;
      var snap = function(value) { return Math.round(value * ratio) / ratio; };
      var shownWidth = snap(Desktop.size.width * scale);
      var shownHeight = snap(Desktop.size.height * scale);
      var style = Desktop.screen.style;
      style.left = snap((width - shownWidth) / 2) + 'px';
      style.top = snap((height - shownHeight - above) / 2 + above) + 'px';
      style.width = shownWidth + 'px';
      style.height = shownHeight + 'px';
      if (scale !== Desktop.scale) {
        Desktop.scale = scale;
        Desktop.windows.forEach(Desktop.draw);
      }
    },

    // How far, in CSS pixels at `scale`, the framed windows' title bars grow past the desktop's
    // top edge (see draw).
    grownAbove: function(scale) {
      var above = 0;
      Desktop.windows.forEach(function(shown) {
        var s = shown.state;
        if (s.form === PageContract.form.framed && s.visible && !s.minimized) {
          var bar = s.client[1] - s.outer[1] - (s.outer[3] - s.client[3]);
          var grow = Math.max(0, Desktop.titleBarLeast - bar * scale);
          above = Math.max(above, grow - s.outer[1] * scale);
        }
      });
      return above;
    },

    // Fits now and again when the next frame's layout is done: a full-screen change may pass
    // through sizes that no resize reports.
    refit: function() {
      Desktop.fit();
      requestAnimationFrame(function() { Desktop.fit(); });
    },

    makeView: function() {
      var view = Module['desktop'];
      if (!view) {
        view = Desktop.make('div', null, 'position:fixed;inset:0', document.body);
        Desktop.ownView = true;
      }
      view.classList.add('demo-view');
      // Black around the desktop, as around a monitor's picture; no panning or zooming.
      view.style.cssText += ';overflow:hidden;background:#000;touch-action:none';
      return view;
    },

    makeWindow: function(id) {
      // draw, which follows at once, shows it and gives it its frame.
      var element = Desktop.make('div', 'demo-window', 'position:absolute', Desktop.screen);
      // Above the client area, which the close button's touch square may reach into.
      var title = Desktop.make('div', 'demo-title', 'position:absolute;z-index:1;display:flex;' +
          'align-items:center;' + Desktop.captionStyle +
          'font-family:system-ui,sans-serif;font-weight:bold;line-height:1;user-select:none',
          element);
      var text = Desktop.make('span', 'demo-title-text', 'flex:1;padding:0 4px;' +
          'white-space:nowrap;overflow:hidden;text-overflow:ellipsis', title);
      var close = Desktop.make('button', 'demo-close', 'position:relative;flex:none;' +
          'padding:0;font-family:sans-serif;font-weight:bold;line-height:1;color:#000;' +
          'background:#c0c0c0;border:1px solid;border-color:#fff #404040 #404040 #fff;' +
          'cursor:default;touch-action:manipulation', title);
      close.type = 'button';
      close.tabIndex = -1;
      close.title = 'Close';
      close.setAttribute('aria-label', 'Close');
      close.textContent = '\u2715';
      close.addEventListener('mousedown', function(event) { event.preventDefault(); });
      close.addEventListener('click', function() {
        Desktop.push({kind: PageContract.kind.close, window: id});
      });
      var client = Desktop.make('div', 'demo-client', 'position:absolute;overflow:hidden', element);
      return {element: element, title: title, text: text, close: close, client: client,
              canvas: null, context: null, source: null, sourceContext: null, image: null,
              drawing: 0, destination: null};
    },

    // Places an element in its parent at a rectangle given in desktop pixels, with its edges on
    // the device's pixels whatever the scale and the device pixel ratio, so that the pictures
    // stay sharp: parents are placed so too.
    place: function(element, left, top, width, height) {
      var ratio = window.devicePixelRatio || 1;
      var snap = function(value) { return Math.round(value * Desktop.scale * ratio) / ratio; };
      var style = element.style;
      var x = snap(left), y = snap(top);
      style.left = x + 'px';
      style.top = y + 'px';
      style.width = Math.max(0, snap(left + width) - x) + 'px';
      style.height = Math.max(0, snap(top + height) - y) + 'px';
    },

    draw: function(shown) {
      var s = shown.state;
      var element = shown.element;
      var framed = s.form === PageContract.form.framed;
      element.style.display = s.visible && !s.minimized ? 'block' : 'none';
      // The frame's edges are shadows rather than a border, so that everything inside is
      // placed from the window's own corner.
      element.style.boxShadow = framed ? 'inset 1px 1px #dfdfdf, inset -1px -1px #404040' : 'none';
      element.style.background = framed ? '#c0c0c0' : 'transparent';
      var frameX = s.client[0] - s.outer[0], frameY = s.outer[3] - s.client[3];
      // A title bar shown smaller than its least size grows upwards, the frame with it: the
      // client area stays where the window system has it.
      var bar = s.client[1] - s.outer[1] - frameY;
      var grow = framed ? Math.max(0, Desktop.titleBarLeast / Desktop.scale - bar) : 0;
      Desktop.place(element, s.outer[0], s.outer[1] - grow, s.outer[2] - s.outer[0],
                    s.outer[3] - s.outer[1] + grow);
      shown.title.style.display = framed ? 'flex' : 'none';
      Desktop.place(shown.title, frameX, frameY, s.outer[2] - s.outer[0] - 2 * frameX, bar + grow);
      var barShown = (bar + grow) * Desktop.scale;
      shown.title.style.fontSize = Math.max(Desktop.titleTextLeast, barShown * 0.5) + 'px';
      var closeSize = Math.max(0, barShown - 4) + 'px';
      shown.close.style.width = closeSize;
      shown.close.style.height = closeSize;
      shown.close.style.margin = '0 2px';
      shown.close.style.fontSize = barShown * 0.45 + 'px';
      shown.text.textContent = s.title;
      Desktop.place(shown.client, s.client[0] - s.outer[0], s.client[1] - s.outer[1] + grow,
                    s.client[2] - s.client[0],
                    s.client[3] - s.client[1]);
      shown.client.style.background = s.black ? '#000' : '#fff';
      Desktop.placePicture(shown);
    },

    placePicture: function(shown) {
      var to = shown.destination;
      if (shown.canvas && to) {
        var s = shown.state;
        Desktop.place(shown.canvas, to[0] - s.client[0], to[1] - s.client[1], to[2] - to[0],
                      to[3] - to[1]);
      }
    },

    // The browser's full screen, asked for or given back as the web screen says (while a window
    // covers the desktop). When the browser leaves it by itself, or refuses it, the program is
    // not told: its window still covers the desktop, shown in the viewport as it is.
    setFullScreen: function(wanted) {
      var page = document.documentElement;
      if (wanted && !document.fullscreenElement && page.requestFullscreen) {
        page.requestFullscreen({navigationUI: 'hide'}).then(function() {
          Desktop.refit();
          // Escape reaches the program in full screen too (held, it still leaves).
          if (navigator.keyboard && navigator.keyboard.lock) {
            navigator.keyboard.lock(['Escape']).catch(function() {});
          }
        }, function() {});
      } else if (!wanted && document.fullscreenElement && document.exitFullscreen) {
        if (navigator.keyboard && navigator.keyboard.unlock) {
          navigator.keyboard.unlock();
        }
        document.exitFullscreen().then(Desktop.refit, function() {});
      }
    },

    rect: function(pointer) {
      var at = pointer >> 2;
      return [HEAP32[at], HEAP32[at + 1], HEAP32[at + 2], HEAP32[at + 3]];
    },

    // Wakes a sleeping program.
    wake: function() {
      var wakeUp = Desktop.sleeper;
      Desktop.sleeper = null;
      Desktop.sleepTimer = 0;
      if (wakeUp) {
        wakeUp();
      }
    },

    waiting: function(waiting) {
      Desktop.showNote();
      if (Module['onWaiting']) {
        Module['onWaiting'](waiting);
      }
    },
  },

  web_open__deps: ['$Desktop'],
  web_open: function() {
    if (typeof document === 'undefined') {
      return 0;
    }
    Desktop.view = Desktop.makeView();
    Desktop.size = Desktop.chooseSize(screen.width, screen.height, window.devicePixelRatio || 1);
    // A title bar grown for a small scale may reach above the desktop's top edge.
    Desktop.screen = Desktop.make('div', 'demo-desktop', 'position:absolute;left:0;top:0;' +
        'background:#008080', Desktop.view);
    Desktop.screen.dataset.size = Desktop.size.width + 'x' + Desktop.size.height;
    Desktop.keys = Desktop.makeKeys();
    Desktop.note = Desktop.makeNote();
    Desktop.hint = Desktop.makeHint();
    Desktop.windows = new Map();
    Desktop.altsDown = new Set();
    Desktop.scale = 1;
    Desktop.touched = false;
    Desktop.keysTimer = 0;
    Desktop.channel = new MessageChannel();
    Desktop.channel.port1.onmessage = Desktop.wake;
    Desktop.listen(window, 'keydown', function(event) { Desktop.keyEvent(true, event); }, true);
    Desktop.listen(window, 'keyup', function(event) { Desktop.keyEvent(false, event); }, true);
    Desktop.listen(window, 'focus', Desktop.checkActive);
    Desktop.listen(window, 'blur', Desktop.checkActive);
    Desktop.listen(document, 'visibilitychange', Desktop.checkActive);
    // A new viewport, full screen or not, changes the view alone: the program's desktop stays.
    // The view's own size is watched, since a browser does not send a resize for every change
    // of it (Firefox, leaving full screen into an emulated viewport).
    Desktop.viewWatch = new ResizeObserver(function() { Desktop.fit(); });
    Desktop.viewWatch.observe(Desktop.view);
    Desktop.listen(window, 'resize', Desktop.fit);
    Desktop.listen(document, 'fullscreenchange', Desktop.refit);
    // A click or tap anywhere on the page gives it the focus (and the program with it), also
    // where the browser would leave the focus where it was.
    Desktop.listen(Desktop.view, 'pointerdown', function() {
      if (!document.hasFocus()) {
        window.focus();
      }
    }, true);
    // After the tap, not during it: the strip the keys take the first time moves the desktop,
    // and keys shown again come under the finger, while the tap's click must find what was
    // under it: so after its click, or after its pointerup where no click follows.
    Desktop.listen(Desktop.view, 'pointerup', function(event) {
      if (event.pointerType === 'touch' || event.pointerType === 'pen') {
        clearTimeout(Desktop.tapTimer);
        Desktop.tapTimer = setTimeout(Desktop.showKeys, 300);
      }
    }, true);
    Desktop.listen(Desktop.view, 'click', function() {
      if (Desktop.tapTimer) {
        clearTimeout(Desktop.tapTimer);
        Desktop.tapTimer = setTimeout(Desktop.showKeys, 0);
      }
    }, true);
    if (navigator.maxTouchPoints > 0) {
      Desktop.showKeys(); // a touch screen has them from the start
    } else {
      Desktop.fit();
    }
    // The window system makes the program active when its first window shows; a page opened
    // in the background starts inactive.
    Desktop.checkActive();
    return 1;
  },

  web_close__deps: ['$Desktop'],
  web_close: function() {
    Desktop.listeners.forEach(function(entry) {
      entry[0].removeEventListener(entry[1], entry[2], entry[3]);
    });
    Desktop.listeners = [];
    Desktop.viewWatch.disconnect();
    clearTimeout(Desktop.keysTimer);
    clearTimeout(Desktop.tapTimer);
    clearTimeout(Desktop.hintTimer);
    clearTimeout(Desktop.sleepTimer);
    Desktop.windows.forEach(function(shown) { cancelAnimationFrame(shown.drawing); });
    Desktop.windows.clear();
    Desktop.screen.remove();
    Desktop.keys.remove();
    Desktop.note.remove();
    Desktop.hint.remove();
    if (Desktop.ownView) {
      Desktop.view.remove();
    }
    if (document.fullscreenElement && document.exitFullscreen) {
      document.exitFullscreen().catch(function() {});
    }
    Desktop.view.style.cursor = '';
    Desktop.channel.port1.onmessage = null;
    Desktop.queue = [];
  },

  web_desktop_width__deps: ['$Desktop'],
  web_desktop_width: function() { return Desktop.size.width; },
  web_desktop_height__deps: ['$Desktop'],
  web_desktop_height: function() { return Desktop.size.height; },

  web_can_draw: function() {
    try {
      return document.createElement('canvas').getContext('2d') ? 1 : 0;
    } catch (error) {
      return 0;
    }
  },

  web_update_window__deps: ['$Desktop'],
  web_update_window: function(id, title, outer, client, form, visible, minimized, black) {
    var shown = Desktop.windows.get(id);
    if (!shown) {
      shown = Desktop.makeWindow(id);
      Desktop.windows.set(id, shown);
    }
    shown.state = {
      title: UTF8ToString(title),
      outer: Desktop.rect(outer),
      client: Desktop.rect(client),
      form: form,
      visible: !!visible,
      minimized: !!minimized,
      black: !!black,
    };
    shown.element.dataset.form = ['framed', 'borderless', 'covers-screen'][form];
    shown.element.dataset.outer = shown.state.outer.join(',');
    shown.element.dataset.client = shown.state.client.join(',');
    Desktop.draw(shown);
    if (Desktop.touched) {
      Desktop.showKeys(); // docked or over the picture, as the new form has them
    }
  },

  web_remove_window__deps: ['$Desktop'],
  web_remove_window: function(id) {
    var shown = Desktop.windows.get(id);
    if (shown) {
      cancelAnimationFrame(shown.drawing);
      shown.element.remove();
      Desktop.windows.delete(id);
    }
  },

  web_set_full_screen__deps: ['$Desktop'],
  web_set_full_screen: function(wanted) {
    Desktop.setFullScreen(!!wanted);
  },

  web_set_cursor_visible__deps: ['$Desktop'],
  web_set_cursor_visible: function(visible) {
    Desktop.view.style.cursor = visible ? '' : 'none';
  },

  web_present__deps: ['$Desktop'],
  web_present: function(id, pixels, width, height, destination) {
    var shown = Desktop.windows.get(id);
    if (!shown) {
      return;
    }
    if (!shown.canvas) {
      // Each of the picture's pixels is a sharp square, whatever the stretch, the scale and the
      // device's pixel ratio (crisp-edges where pixelated is unknown).
      shown.canvas = Desktop.make('canvas', 'demo-picture', 'position:absolute;' +
          'image-rendering:crisp-edges;image-rendering:pixelated', shown.client);
      shown.context = shown.canvas.getContext('2d', {alpha: false});
      shown.source = document.createElement('canvas');
      shown.sourceContext = shown.source.getContext('2d', {alpha: false});
    }
    [shown.canvas, shown.source].forEach(function(canvas) {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
    });
    var image = shown.image;
    if (!image || image.width !== width || image.height !== height) {
      image = new ImageData(width, height);
      shown.image = image;
    }
    // The picture is copied at once and drawn when the browser next renders the page, the
    // newest one then: a canvas drawn on more often than the page is rendered crashes WebKit's
    // page (its compositor), in time. It is put on a canvas of its own that is never shown and
    // drawn from there: WebKit's page keeps memory for every picture put on a shown canvas.
    image.data.set(HEAPU8.subarray(pixels, pixels + width * height * 4));
    if (!shown.drawing) {
      shown.drawing = requestAnimationFrame(function() {
        shown.drawing = 0;
        if (shown.context && shown.sourceContext) {
          shown.sourceContext.putImageData(shown.image, 0, 0);
          shown.context.drawImage(shown.source, 0, 0);
        }
      });
    }
    var to = Desktop.rect(destination);
    var last = shown.destination;
    if (!last || to.some(function(value, i) { return value !== last[i]; })) {
      shown.destination = to;
      Desktop.placePicture(shown);
    }
    Desktop.presents++;
    if (Module['onPresent']) {
      Module['onPresent'](Desktop.presents, image);
    }
  },

  web_message_box__deps: ['$Desktop'],
  web_message_box: function(caption, text) {
    caption = UTF8ToString(caption);
    text = UTF8ToString(text);
    return Asyncify.handleSleep(function(wakeUp) {
      var dialog = Desktop.make('dialog', 'demo-message-box', 'padding:0;' +
          'border:1px solid #404040;background:#c0c0c0;font:12px system-ui,sans-serif;' +
          'min-width:220px;max-width:calc(100vw - 32px)', document.body);
      var heading = Desktop.make('div', 'demo-message-caption', Desktop.captionStyle +
          'font-weight:bold;padding:3px 6px', dialog);
      heading.textContent = caption;
      var body = Desktop.make('p', 'demo-message-text', 'margin:16px 20px;white-space:pre-wrap',
                              dialog);
      body.textContent = text;
      var form = Desktop.make('form', null, 'text-align:center;margin:0 0 12px', dialog);
      form.method = 'dialog';
      var ok = Desktop.make('button', null, 'min-width:72px;min-height:28px', form);
      ok.textContent = 'OK';
      Desktop.boxOpen = true;
      // OK, Enter and Escape all close the box; the program goes on alike after each.
      dialog.addEventListener('close', function() {
        dialog.remove();
        Desktop.boxOpen = false;
        wakeUp();
      });
      dialog.showModal();
      ok.focus();
    });
  },

  web_poll_event__deps: ['$Desktop'],
  web_poll_event: function(out) {
    var event = Desktop.queue.shift();
    if (!event) {
      return 0;
    }
    var fields = PageContract.event;
    for (var name in fields) {
      var offset = out + fields[name][0], size = fields[name][1];
      var value = event[name];
      if (size === 4) {
        HEAP32[offset >> 2] = typeof value === 'boolean' ? +value : (value || 0);
      } else {
        stringToUTF8(value || '', offset, size);
      }
    }
    return 1;
  },

  web_wait_event__deps: ['$Desktop'],
  web_wait_event: function() {
    // Through handleSleep every time: it is called again as the program's stack is rewound.
    return Asyncify.handleSleep(function(wakeUp) {
      if (Desktop.queue.length > 0) {
        wakeUp(); // at once: the program does not sleep
      } else {
        Desktop.waiter = function() {
          Desktop.waiting(false);
          wakeUp();
        };
        Desktop.waiting(true);
      }
    });
  },

  web_now: function() { return performance.now(); },

  // Gives the browser the thread until the page's clock reads `until` (milliseconds): in one
  // timeout for the whole wait, so that a program waiting for its next frame sleeps once a
  // frame, ended two milliseconds early, since a browser may end it late or be rendering the
  // page just then (WebKit, by a millisecond or two); the rest, and a time already past, a turn
  // of the browser's event loop at a time. The
  // program wakes through a message port, in a task that is no timeout's: the browser stretches
  // short timeouts set from within timeouts (to 4 ms), which would cost a third of the frame rate.
  web_sleep_until__deps: ['$Desktop'],
  web_sleep_until: function(until) {
    return Asyncify.handleSleep(function(wakeUp) {
      Desktop.sleeper = wakeUp;
      var port = Desktop.channel.port2;
      var left = Math.floor(until - performance.now()) - 2;
      if (left > 0) {
        Desktop.sleepTimer = setTimeout(function() { port.postMessage(0); }, left);
      } else {
        port.postMessage(0);
      }
    });
  },

});
