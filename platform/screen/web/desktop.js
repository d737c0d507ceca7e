// The page's side of the web screen: a desktop whose size is chosen at the start, shown whole in
// the viewport at whatever scale fits, the program's top-level windows drawn on it with their
// frames, presents on a canvas in each window's client area, message boxes as dialogs, on-screen
// keys for touch, and the browser's keys, focus and visibility queued for the program. The
// program's thread comes back here whenever it sleeps (Asyncify). The numbers shared with the
// C++ side are PageContract's (page_contract.js, written from page_contract.cmake).
//
// The page that loads the program passes, in the object given to createDemo:
//   desktop    the element to show the desktop in (else one covering the page is made)
//   onPresent  called after each present with the count so far and the canvas drawn on
//   onWaiting  called with true when the program starts waiting for input, false when it wakes

mergeInto(LibraryManager.library, {
  $Desktop__deps: ['$PageContract'],
  $Desktop: {
    view: null,    // the element the desktop is shown in, covering the viewport
    screen: null,  // the desktop itself, `size` CSS pixels scaled by `scale`
    keys: null,    // the on-screen keys
    size: {width: 0, height: 0},
    scale: 1,
    windows: null, // a Map: window id -> {state, element, title, text, client, canvas, ...}
    queue: [],
    queueLimit: 512,
    waiter: null,       // wakes the program from web_wait_event
    sleeper: null,      // wakes the program from web_sleep
    channel: null,
    active: true,
    boxOpen: false,
    presents: 0,
    listeners: [],
    wantsFullScreen: false, // a window covers the screen, so the page asked for full screen
    touched: false,         // the user has touched the page: the on-screen keys are offered
    altsDown: null,         // a Set: the codes of the Alt keys reported down and not up
    keysTimer: 0,
    viewWatch: null, // a ResizeObserver on the view

    // The smallest desktop: room for the program's framed 640x480 window with a margin.
    minimumWidth: 720,
    minimumHeight: 460,
    // The touch targets' least size, in CSS pixels as shown.
    touchTarget: 24,
    keysHeight: 48,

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

    // A monitor's size for the viewport of the moment: its shape kept between 5:4 and 16:9 (the
    // shapes of monitors, the program's pictures are made for them), as large as fits in the
    // viewport, and never smaller than the smallest desktop. It stays for the program's life:
    // the page scales it into whatever the viewport becomes.
    chooseSize: function(viewportWidth, viewportHeight) {
      var shape = Math.min(16 / 9, Math.max(5 / 4, viewportWidth / Math.max(1, viewportHeight)));
      var width = Math.min(viewportWidth, viewportHeight * shape);
      var height = width / shape;
      var grow = Math.max(1, Desktop.minimumWidth / width, Desktop.minimumHeight / height);
      return {width: Math.ceil(width * grow - 1e-9), height: Math.ceil(height * grow - 1e-9)};
    },

    // The program runs while the page is shown and has the focus.
    checkActive: function() {
      var active = document.visibilityState === 'visible' && document.hasFocus();
      if (active !== Desktop.active) {
        Desktop.active = active;
        Desktop.push({kind: active ? PageContract.kind.activate : PageContract.kind.deactivate});
      }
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
      var key = function(label, name, press) {
        var button = Desktop.make('button', 'demo-key', 'min-width:88px;min-height:36px;' +
            'font:bold 14px system-ui,sans-serif;color:#000;background:#c0c0c0;' +
            'border:2px solid;border-color:#fff #404040 #404040 #fff', bar);
        button.type = 'button';
        button.tabIndex = -1; // the keyboard's keys are the program's, Tab and Enter included
        button.textContent = label;
        button.setAttribute('aria-label', name);
        // The program keeps the keyboard's focus; the button takes none.
        button.addEventListener('mousedown', function(event) { event.preventDefault(); });
        button.addEventListener('click', function() {
          press();
          Desktop.showKeys();
        });
      };
      key('Alt+Enter', 'Alt+Enter', Desktop.pressAltEnter);
      key('Esc', 'Escape', Desktop.pressEscape);
      return bar;
    },

    // After a touch the keys are shown: in a strip of their own below the desktop while no
    // window covers the screen (so they never hide the picture), over the picture for a few
    // seconds otherwise.
    showKeys: function() {
      Desktop.touched = true;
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

    // Shows the whole desktop in the viewport, as large as fits, centred, with its left and top
    // edges on device pixels (and the keys' strip below it, when it is shown).
    fit: function() {
      var view = Desktop.view;
      var width = view.clientWidth, height = view.clientHeight;
      if (Desktop.touched && !Desktop.coversScreen()) {
        height = Math.max(1, height - Desktop.keysHeight);
      }
      var scale = Math.min(width / Desktop.size.width, height / Desktop.size.height);
      var ratio = window.devicePixelRatio || 1;
      var snap = function(value) { return Math.round(value * ratio) / ratio; };
      var left = snap((width - Desktop.size.width * scale) / 2);
      var top = snap((height - Desktop.size.height * scale) / 2);
      Desktop.screen.style.transform =
          'translate(' + left + 'px,' + top + 'px) scale(' + scale + ')';
      if (scale !== Desktop.scale) {
        Desktop.scale = scale;
        Desktop.windows.forEach(Desktop.draw);
      }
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
          'font:bold 12px/1 system-ui,sans-serif;user-select:none', element);
      var text = Desktop.make('span', 'demo-title-text', 'flex:1;padding:0 4px;' +
          'white-space:nowrap;overflow:hidden;text-overflow:ellipsis', title);
      var close = Desktop.make('button', 'demo-close', 'position:relative;margin:0 2px;' +
          'padding:0;width:16px;height:14px;font:bold 9px/1 sans-serif;color:#000;' +
          'background:#c0c0c0;border:1px solid;border-color:#fff #404040 #404040 #fff;' +
          'cursor:default;touch-action:manipulation', title);
      close.type = 'button';
      close.tabIndex = -1;
      close.title = 'Close';
      close.setAttribute('aria-label', 'Close');
      close.textContent = '\u2715';
      // However small the desktop is shown, a finger finds the button: it takes the touches
      // over a square of the least touch target's size around it.
      var target = Desktop.make('span', 'demo-close-target', 'position:absolute;left:50%;' +
          'top:50%;transform:translate(-50%,-50%)', close);
      close.addEventListener('mousedown', function(event) { event.preventDefault(); });
      close.addEventListener('click', function() {
        Desktop.push({kind: PageContract.kind.close, window: id});
      });
      var client = Desktop.make('div', 'demo-client', 'position:absolute;overflow:hidden', element);
      return {element: element, title: title, text: text, target: target, client: client,
              canvas: null, context: null, image: null, destination: null};
    },

    // Places an element in its parent, with its edges on the device's pixels whatever the scale
    // and the device pixel ratio, so that the pictures stay sharp: parents are placed so too.
    place: function(element, left, top, width, height) {
      var ratio = (window.devicePixelRatio || 1) * Desktop.scale;
      var snap = function(value) { return Math.round(value * ratio) / ratio; };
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
      Desktop.place(element, s.outer[0], s.outer[1], s.outer[2] - s.outer[0],
                    s.outer[3] - s.outer[1]);
      var frameX = s.client[0] - s.outer[0], frameY = s.outer[3] - s.client[3];
      shown.title.style.display = framed ? 'flex' : 'none';
      Desktop.place(shown.title, frameX, frameY,
                    s.outer[2] - s.outer[0] - 2 * frameX, s.client[1] - s.outer[1] - frameY);
      shown.text.textContent = s.title;
      var target = Math.max(16, Desktop.touchTarget / Desktop.scale) + 'px';
      shown.target.style.width = target;
      shown.target.style.height = target;
      Desktop.place(shown.client, s.client[0] - s.outer[0], s.client[1] - s.outer[1],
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

    // The covering form asks the browser for full screen; leaving it gives full screen back.
    // When the browser leaves full screen by itself, or refuses it, the program is not told:
    // its window still covers the desktop, shown in the viewport as it is.
    followFullScreen: function() {
      var wanted = Desktop.coversScreen();
      if (wanted === Desktop.wantsFullScreen) {
        return;
      }
      Desktop.wantsFullScreen = wanted;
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

    // Wakes a sleeping program in a task of its own. The hop through a message port also keeps
    // the browser from stretching the next short timeout, as it does for timeouts set from
    // within timeouts.
    wake: function() {
      var wakeUp = Desktop.sleeper;
      Desktop.sleeper = null;
      if (wakeUp) {
        wakeUp();
      }
    },

    waiting: function(waiting) {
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
    Desktop.size = Desktop.chooseSize(Desktop.view.clientWidth, Desktop.view.clientHeight);
    Desktop.screen = Desktop.make('div', 'demo-desktop', 'position:absolute;left:0;top:0;' +
        'transform-origin:0 0;overflow:hidden;background:#008080;width:' + Desktop.size.width +
        'px;height:' + Desktop.size.height + 'px', Desktop.view);
    Desktop.keys = Desktop.makeKeys();
    Desktop.windows = new Map();
    Desktop.altsDown = new Set();
    Desktop.scale = 1;
    Desktop.touched = false;
    Desktop.keysTimer = 0;
    Desktop.wantsFullScreen = false;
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
    // After the tap, not during it: the strip the keys take the first time moves the desktop,
    // and the tap's click must find what was under the finger.
    Desktop.listen(Desktop.view, 'pointerup', function(event) {
      if (event.pointerType === 'touch' || event.pointerType === 'pen') {
        setTimeout(Desktop.showKeys, 0);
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
    Desktop.windows.clear();
    Desktop.screen.remove();
    Desktop.keys.remove();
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
    Desktop.draw(shown);
    Desktop.followFullScreen();
    if (Desktop.touched) {
      Desktop.showKeys(); // docked or over the picture, as the new form has them
    }
  },

  web_remove_window__deps: ['$Desktop'],
  web_remove_window: function(id) {
    var shown = Desktop.windows.get(id);
    if (shown) {
      shown.element.remove();
      Desktop.windows.delete(id);
    }
    Desktop.followFullScreen();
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
    }
    var canvas = shown.canvas;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    var image = shown.image;
    if (!image || image.width !== width || image.height !== height || shown.imageAt !== pixels) {
      // The program's memory never grows, so a view of it stays valid.
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
                            width, height);
      shown.image = image;
      shown.imageAt = pixels;
    }
    if (shown.context) {
      shown.context.putImageData(image, 0, 0);
    }
    var to = Desktop.rect(destination);
    var last = shown.destination;
    if (!last || to.some(function(value, i) { return value !== last[i]; })) {
      shown.destination = to;
      Desktop.placePicture(shown);
    }
    Desktop.presents++;
    if (Module['onPresent']) {
      Module['onPresent'](Desktop.presents, canvas);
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
        Desktop.waiting(true);
        Desktop.waiter = function() {
          Desktop.waiting(false);
          wakeUp();
        };
      }
    });
  },

  web_now: function() { return performance.now(); },

  web_sleep__deps: ['$Desktop'],
  web_sleep: function(milliseconds) {
    return Asyncify.handleSleep(function(wakeUp) {
      Desktop.sleeper = wakeUp;
      var port = Desktop.channel.port2;
      if (milliseconds > 0) {
        setTimeout(function() { port.postMessage(0); }, milliseconds);
      } else {
        port.postMessage(0);
      }
    });
  },
});
