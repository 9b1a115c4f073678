function check_package (tarball, work, source)
  % Installs the package `tarball` under `work`, loads it, writes and reads
  % a file through the module (and through cfswrite/cfsread when the
  % package has them), checks the help of every function it lists, and
  % uninstalls it. Prints what failed and exits non-zero on any failure.
  warning ('off', 'backtrace');
  try
    used = run_checks (tarball, work, source);
  catch err
    fprintf (stderr, 'package test failed: %s\n', err.message);
    exit (1);
  end
  printf ('package test: %s installed, used (%s) and uninstalled\n', tarball, strjoin (used, ', '));
  exit (0);
end

function used = run_checks (tarball, work, source)
  prefix = fullfile (work, 'prefix');
  mkdir (prefix);
  pkg ('prefix', prefix, prefix);
  pkg ('local_list', fullfile (work, 'local_packages'));
  pkg ('global_list', fullfile (work, 'global_packages'));
  % Builds at most four jobs at once.
  setenv ('OMP_NUM_THREADS', '4');
  pkg ('install', '-local', tarball);
  pkg ('load', 'tolvexan');

  % The module and the library sit side by side in the package's
  % architecture folder, and the module finds the library by its run path.
  module = which ('tolvexan');
  check (strncmp (module, prefix, numel (prefix)) && ends_in (module, '.mex'), ...
         sprintf ('tolvexan is %s, not the installed module', module));
  archdir = fileparts (module);
  library = fullfile (archdir, 'libcfs32.so');
  check (exist (library, 'file') == 2, 'libcfs32.so is not beside tolvexan.mex');
  [status, dynamic] = system (sprintf ('readelf -d ''%s''', module));
  check (status == 0 && ! isempty (regexp (dynamic, 'RUNPATH\)\s+Library runpath: \[\$ORIGIN\]', 'once')), ...
         'tolvexan.mex has no RUNPATH $ORIGIN');

  % The layer's native helper lies beside the module, binding the same
  % library the same way; cfsread and cfswrite below go through it.
  native = which ('cfs_native');
  check (strcmp (native, fullfile (archdir, 'cfs_native.mex')), ...
         sprintf ('cfs_native is %s, not beside the installed module', native));
  [status, dynamic] = system (sprintf ('readelf -d ''%s''', native));
  check (status == 0 && ! isempty (regexp (dynamic, 'RUNPATH\)\s+Library runpath: \[\$ORIGIN\]', 'once')), ...
         'cfs_native.mex has no RUNPATH $ORIGIN');

  file = fullfile (work, 'module.cfs');
  samples = [-32768 -1 0 1 2 3 32767];
  write_with_module (file, samples);
  check (isequal (read_with_module (file, numel (samples)), samples'), ...
         'the module read back other samples than it wrote');
  loaded = regexp (fileread ('/proc/self/maps'), '\S*libcfs32\.so', 'match', 'once');
  check (strcmp (loaded, library), sprintf ('the module bound %s, not %s', loaded, library));
  used = {'tolvexan'};

  % The high-level functions, as soon as the package has them.
  if (exist ('cfsread') == 2)
    d = cfsread (file);
    check (isequal (d.sections(1).data{1}, samples'), 'cfsread of a file the module wrote');
    used{end + 1} = 'cfsread';
    if (exist ('cfswrite') == 2)
      copy = fullfile (work, 'functions.cfs');
      cfswrite (copy, d);
      e = cfsread (copy);
      check (isequal (e.sections(1).data{1}, samples'), 'cfsread of a file cfswrite wrote');
      check (isequal (read_with_module (copy, numel (samples)), samples'), ...
             'the module read other samples from a file cfswrite wrote');
    used{end + 1} = 'cfswrite';
    end
  end

  % Every function the package lists has help, the module's included.
  desc = pkg ('describe', '-verbose', 'tolvexan'){1};
  names = {};
  for k = 1:numel (desc.provides)
    names = [names, desc.provides{k}.functions];
  end
  check (any (strcmp (names, 'tolvexan')), 'the INDEX does not list tolvexan');
  for k = 1:numel (names)
    [text, format] = get_help_text (names{k});
    check (! strcmp (format, 'Not found') && ! isempty (strtrim (text)), ...
           sprintf ('help %s is empty', names{k}));
  end
  [text, ~] = get_help_text ('tolvexan');
  [expected, ~] = get_help_text (fullfile (source, 'gateway', 'tolvexan.m'));
  check (strcmp (text, expected), 'help tolvexan is not the help of gateway/tolvexan.m');

  pkg ('uninstall', '-local', 'tolvexan');
  check (isempty (pkg ('list')), 'the package is still listed after uninstall');
  check (! exist (fullfile (prefix, ['tolvexan-' desc.version]), 'dir'), ...
         'the package folder is still there after uninstall');
end

function write_with_module (file, samples)
  % One int16 channel, one section holding `samples`.
  h = tolvexan ('cfsCreateCFSFile', file, 'package test', 1, 1, 1, 0);
  check (h >= 0, sprintf ('cfsCreateCFSFile returned %d', h));
  tolvexan ('cfsSetFileChan', h, 0, 'Vm', 'mV', 's', 2, 0, 2, 0);
  r = tolvexan ('cfsWriteData', h, 0, 0, 2, samples);
  check (r == 0, sprintf ('cfsWriteData returned %d', r));
  tolvexan ('cfsSetDSChan', h, 0, 0, 0, numel (samples), 1, 0, 0.5, 0);
  r = tolvexan ('cfsInsertDS', h, 0, 0);
  check (r == 0, sprintf ('cfsInsertDS returned %d', r));
  r = tolvexan ('cfsCloseFile', h);
  check (r == 0, sprintf ('cfsCloseFile returned %d', r));
end

function samples = read_with_module (file, n)
  h = tolvexan ('cfsOpenFile', file, 0, 0);
  check (h >= 0, sprintf ('cfsOpenFile returned %d', h));
  samples = tolvexan ('cfsGetChanData', h, 0, 1, 0, n, 2);
  r = tolvexan ('cfsCloseFile', h);
  check (r == 0, sprintf ('cfsCloseFile returned %d', r));
end

function check (condition, message)
  if (! condition)
    error ('%s', message);
  end
end

function yes = ends_in (text, suffix)
  yes = numel (text) >= numel (suffix) && strcmp (text(end - numel (suffix) + 1:end), suffix);
end
