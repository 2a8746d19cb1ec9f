// The JavaScript half of the browser backend, put in front of the program:
// the player's files kept in IndexedDB (the player directory mounted on
// IDBFS, read back before the game starts and before each read or save, since
// another tab may have stored a record meanwhile, and written after every
// save), and
// the page's hooks the backend calls. The page may define kaplixShow,
// kaplixPaused and kaplixNotice on Module before loading the program.

Module['preRun'] = (Module['preRun'] || []).concat(() => {
  FS.mkdir('/kaplix');
  FS.mount(IDBFS, {}, '/kaplix');
  addRunDependency('kaplix-files');
  FS.syncfs(true, (error) => {
    if (error)
      kaplixNotice('This browser cannot keep your record and settings (' + error + ').');
    removeRunDependency('kaplix-files');
  });
});

function kaplixNotice(text) {
  if (Module['kaplixNotice'])
    Module['kaplixNotice'](text);
  else
    console.warn(text);
}

// IDBFS writes every changed file in one IndexedDB transaction: when it
// fails, none is written and the browser still holds the files saved before.
Module['kaplixKeepFiles'] = () => new Promise((resolve) => {
  FS.syncfs(false, (error) => {
    if (error)
      kaplixNotice('Your record could not be saved in this browser; the one saved before is kept.');
    resolve(error ? 0 : 1);
  });
});

// Every file whose time differs from the stored one's is taken from
// IndexedDB, and a file it does not hold is removed: the player's directory
// is then what the browser keeps, whatever this tab wrote that it refused.
// If IndexedDB cannot be read the files stay as they were.
Module['kaplixRefreshFiles'] = () => new Promise((resolve) => {
  FS.syncfs(true, (error) => {
    if (error)
      console.warn('kaplix: cannot read the stored record and settings again: ' + error);
    resolve();
  });
});

// Sleeps at most ms of the page's time; kaplixWakeUp (a key, a pause or its
// end) ends it early.
let kaplixWakeUp = null;
Module['kaplixWait'] = (ms) => new Promise((resolve) => {
  const timer = setTimeout(() => {
    kaplixWakeUp = null;
    resolve();
  }, ms);
  kaplixWakeUp = () => {
    clearTimeout(timer);
    kaplixWakeUp = null;
    resolve();
  };
});
Module['kaplixWakeUp'] = () => {
  if (kaplixWakeUp)
    kaplixWakeUp();
};

Module['kaplixSecondsOfDay'] = () => {
  const now = new Date();
  return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds();
};

// The program's end unwinds through the wait it was resumed from; that is
// how it stops, not an error of the page.
for (const kind of ['error', 'unhandledrejection'])
  addEventListener(kind, (event) => {
    if ((event.reason || event.error) instanceof ExitStatus)
      event.preventDefault();
  });

Module['kaplixShow'] = Module['kaplixShow'] || (() => {});
Module['kaplixPaused'] = Module['kaplixPaused'] || (() => {});

// Reads a file the program left, for the page's test hook; null if none.
Module['kaplixReadFile'] = (path) => {
  try {
    return FS.readFile(path);
  } catch (error) {
    return null;
  }
};
