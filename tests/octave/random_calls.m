function st = random_calls (seed, budget, seconds, dir)
  % Stateful random calls against the project's own library: sequences of
  % calls drawn from a table of all 27 commands with plausible and hostile
  % values, over a few files that are created, written, reopened in each
  % mode, read and edited, with the held variable descriptions changed
  % between files. The run keeps a note of what each file should hold; after
  % every sequence each file closed cleanly reopens read-only, reads back and
  % is compared with its note where the note is sure.
  %
  % Stops after `budget` calls or `seconds` seconds, whichever comes first.
  % Returns the commands drawn from and the figures: calls, sequences,
  % files (created), checks, bytes (section bytes compared after
  % reopening), values (file variable values set and compared), and
  % foreign (errors not raised by the module itself) and mismatches (notes
  % the files did not match), each a cell of texts.
  rand ('twister', seed);
  randn ('state', seed);
  wstate = warning ('off', 'all');
  S.calls = 0;
  S.budget = budget;
  S.deadline = time () + seconds;
  S.files = struct ('path', {}, 'state', {}, 'note', {});
  S.open = struct ('h', {}, 'f', {}, 'staged', {});
  S.held = held_blank ();
  S.foreign = {};
  S.mismatch = {};
  S.checks = 0;
  S.bytes = 0;
  S.values = 0;
  S.created = 0;
  S.sequences = 0;
  for k = 1:6
    S.files(k).path = fullfile (dir, sprintf ('r%d.cfs', k));
    S.files(k).state = 'absent';
    S.files(k).note = [];
  end
  cmds = command_table ();
  weights = cumsum ([cmds{:, 3}]);
  while (S.calls < S.budget && time () < S.deadline)
    S.sequences += 1;
    steps = randi ([40 160]);
    for s = 1:steps
      c = cmds{find (weights >= rand () * weights(end), 1), 2};
      S = c (S);
    end
    S = close_all (S);
    for f = 1:numel (S.files)
      if (strcmp (S.files(f).state, 'closed'))
        S = verify (S, f);
      end
    end
  end
  warning (wstate);
  st = struct ('commands', {cmds(:, 1)'}, 'calls', S.calls, 'sequences', S.sequences, 'files', S.created, ...
               'checks', S.checks, 'bytes', S.bytes, 'values', S.values, ...
               'foreign', {S.foreign}, 'mismatches', {S.mismatch});
end

% ---- the command table: each entry draws its arguments and keeps the note

function t = command_table ()
  % Each command, how it is called and kept in the note, and how often it
  % is drawn.
  t = {
    'cfsCreateCFSFile', @do_create, 3
    'cfsSetVarDesc',    @do_set_var_desc, 2
    'cfsSetFileChan',   @do_set_file_chan, 1
    'cfsSetDSChan',     @do_set_ds_chan, 1
    'cfsWriteData',     @do_write, 4
    'cfsInsertDS',      @do_insert, 2
    'cfsRemoveDS',      @do_remove, 1
    'cfsClearDS',       @do_clear, 1
    'cfsSetVarVal',     @do_set_var_val, 4
    'cfsSetComment',    @do_set_comment, 2
    'cfsCloseFile',     @do_close, 2
    'cfsOpenFile',      @do_open, 2
    'cfsGetGenInfo',    @(S) plain (S, 3, 'cfsGetGenInfo', any_handle (S)), 1
    'cfsGetFileInfo',   @do_file_info, 1
    'cfsGetVarDesc',    @(S) plain (S, 4, 'cfsGetVarDesc', any_handle (S), pick (-1:101), kind ()), 1
    'cfsGetVarVal',     @do_get_var_val, 1
    'cfsGetFileChan',   @(S) plain (S, 7, 'cfsGetFileChan', any_handle (S), channel ()), 1
    'cfsGetDSChan',     @(S) plain (S, 6, 'cfsGetDSChan', any_handle (S), channel (), section (S)), 1
    'cfsGetChanData',   @do_get_chan_data, 1
    'cfsReadData',      @do_read_data, 2
    'cfsGetDSSize',     @do_ds_size, 1
    'cfsDSFlagValue',   @(S) plain (S, 1, 'cfsDSFlagValue', pick ([-1 0 1 15 16 2^16 + 3 NaN])), 1
    'cfsDSFlags',       @(S) plain (S, 1, 'cfsDSFlags', any_handle (S), section (S), pick ([0 1 2^16 + 1]), pick ([0 1 65535 65536 -1])), 1
    'cfsCommitCFSFile', @(S) plain (S, 1, 'cfsCommitCFSFile', any_handle (S)), 1
    'cfsFileError',     @(S) plain (S, 4, 'cfsFileError'), 1
    'cfsFileSize',      @(S) plain (S, 1, 'cfsFileSize', any_handle (S)), 1
    'cfsAppendDS',      @do_append, 2
  };
end

function S = do_create (S)
  % Descriptions change between files: most creations describe every
  % record they hand over again, some only a few.
  chans = pick ([1 2 3 5 0 -1 1025]);
  fvs = pick ([1 3 8 0 101]);
  dvs = pick ([0 2 4 101]);
  set = pick ([0 1]);
  all = rand () < 0.7;
  for v = 1:7
    if (all && v < fvs || rand () < 0.1)
      S = describe (S, v, 0, 0, randi ([2 7]), pick ([0 1 5 20 32767]), 0);
    end
  end
  for v = 0:3
    if (all && v < dvs || rand () < 0.1)
      S = describe (S, v, 1, 0, randi ([2 7]), pick ([0 1 5 20 32767]), set);
    end
  end
  f = pick_file (S, true);
  com = text_value ();
  [S, r] = call (S, 1, 'cfsCreateCFSFile', S.files(f).path, com, pick ([1 512 2048]), ...
                 chans, fvs, dvs, set);
  if (! isempty (r.err))
    return;
  end
  % The module stamps held file record 0 as an int16 whenever it goes on.
  S.held.file(1).type = 2;
  h = r.out{1};
  if (h < 0)
    % A refused creation may have replaced nothing or everything: the
    % file's note is no longer sure unless it was absent.
    if (! strcmp (S.files(f).state, 'absent'))
      S.files(f).state = 'unsure';
    end
    return;
  end
  S.created += 1;
  S = forget_handle (S, h);
  % Creating over a file that another handle holds: no note is sure.
  busy = any ([S.open.f] == f);
  n.chans = chans;
  n.fvs = max (fvs, 1);
  n.dvs = dvs;
  n.comment = com(1:min (72, numel (com)));
  % The library's own descriptions, and the values it starts with.
  [S, n.types, n.sizes, n.values] = read_vars (S, h, n.fvs);
  n.set = false (1, n.fvs);
  n.sections = {};
  S.files(f).note = n;
  S.files(f).state = 'open';
  if (busy)
    S.files(f).state = 'unsure';
  end
  S.open(end + 1) = struct ('h', h, 'f', f, 'staged', {uint8([])});
end

function S = do_open (S)
  f = pick_file (S, false);
  mode = pick ([0 1 1 0 2 -1]);
  [S, r] = call (S, 1, 'cfsOpenFile', S.files(f).path, mode, pick ([0 1]));
  if (! isempty (r.err))
    return;
  end
  h = r.out{1};
  if (h >= 0)
    if (strcmp (S.files(f).state, 'absent'))
      S = mismatch (S, sprintf ('opened a file that does not exist: %s', S.files(f).path));
    end
    S = forget_handle (S, h);
    if (strcmp (S.files(f).state, 'open'))
      % Two handles on one file: the note follows neither.
      S.files(f).state = 'unsure';
    elseif (strcmp (S.files(f).state, 'closed'))
      S.files(f).state = 'open';
    end
    % A section being assembled starts as the library says.
    staged = uint8 ([]);
    [S, r] = call (S, 1, 'cfsGetDSSize', h, 0);
    if (isempty (r.err) && r.out{1} > 0)
      [S, staged] = read_bytes (S, h, 0, r.out{1});
      if (isempty (staged))
        S.files(f).state = 'unsure';
      end
    end
    S.open(end + 1) = struct ('h', h, 'f', f, 'staged', {staged});
  end
end

function S = do_close (S)
  [S, h, o] = a_handle (S);
  [S, r] = call (S, 1, 'cfsCloseFile', h);
  if (! isempty (r.err))
    return;
  end
  S = closed (S, h, o, r.out{1});
end

function S = do_set_var_desc (S)
  if (rand () < 0.7)
    S = describe (S, randi ([0 9]), pick ([0 1 2^16 2^16 + 1]), 0, randi ([2 7]), ...
                  pick ([0 1 8 32767 -1]), pick ([0 1]));
  else
    S = describe (S, pick ([-1 100 2^16 + 2 99]), pick ([0 1 -1 2^31]), 0, ...
                  pick ([0 1 8 255 258 7]), pick ([-1 0 2^15 2^16 + 4 32767]), ...
                  pick ([0 1 2 -1 2^16 + 1]));
  end
end

function S = do_set_file_chan (S)
  [S, h] = a_handle (S);
  S = plain (S, 0, 'cfsSetFileChan', h, channel (), text_value (), text_value (), text_value (), ...
         pick ([2 3 4 5 6 7 1 -1]), pick ([0 1 2 300]), pick ([0 2 4 8 16 -2 65536]), ...
         pick ([-1 0 1 2]));
end

function S = do_set_ds_chan (S)
  [S, h] = a_handle (S);
  S = plain (S, 0, 'cfsSetDSChan', h, channel (), section (S), offset (), ...
             pick ([0 1 500 32767 32768 65535 65536 -1]), pick ([1 0.5 NaN]), 0, pick ([1 1e-3]), 0);
end

function S = do_write (S)
  [S, h, o] = a_handle (S);
  type = pick ([2 3 4 5 6 2 7 1]);
  n = pick ([1 2 7 100 2000]);
  data = sample_values (type, n);
  sec = pick ([0 0 0 section(S)]);
  start = offset ();
  [S, r] = call (S, 1, 'cfsWriteData', h, sec, start, type, data);
  if (! isempty (r.err))
    if (type < 2 || type > 6)
      S = closed_by_error (S, h, o);
    end
    return;
  end
  if (r.out{1} != 0 || isempty (o) || ! sure (S, o))
    return;
  end
  bytes = stored_bytes (data, type);
  last = start + numel (bytes);
  if (start < 0)
    S = mismatch (S, sprintf ('write at offset %d accepted', start));
    return;
  end
  if (sec == 0)
    staged = S.open(o).staged;
    if (numel (staged) < last)
      staged(last) = 0;
    end
    staged(start + 1:last) = bytes;
    S.open(o).staged = staged;
  else
    n = S.files(S.open(o).f).note;
    if (sec < 1 || sec > numel (n.sections) || last > numel (n.sections{sec}))
      S = mismatch (S, sprintf ('write of %d bytes at %d into section %d accepted', ...
                                numel (bytes), start, sec));
      return;
    end
    n.sections{sec}(start + 1:last) = bytes;
    S.files(S.open(o).f).note = n;
  end
end

function S = do_insert (S)
  [S, h, o] = a_handle (S);
  count = 0;
  if (! isempty (o) && sure (S, o))
    count = numel (S.files(S.open(o).f).note.sections);
  end
  at = pick ([0 0 1 count count + 1 count + 2 -1 40]);
  [S, r] = call (S, 1, 'cfsInsertDS', h, at, pick ([0 1 65535 65536]));
  if (isempty (r.err) && r.out{1} == 0 && ! isempty (o) && sure (S, o))
    if (at == 0)
      at = count + 1;
    end
    S = placed (S, o, at, S.open(o).staged);
  end
end

function S = do_append (S)
  [S, h, o] = a_handle (S);
  staged = uint8 ([]);
  if (! isempty (o))
    staged = S.open(o).staged;
  end
  % Sizes near 2^31 - 1 are left out: each would make a section of 2 GiB.
  size = pick ([0 0 1 32767 32768 65535 65536 -1 numel(staged) numel(staged) + 1 numel(staged) - 1]);
  [S, r] = call (S, 1, 'cfsAppendDS', h, size, pick ([0 3 65536]));
  if (isempty (r.err) && r.out{1} == 0 && ! isempty (o) && sure (S, o))
    if (size > numel (staged))
      staged(size) = 0;
    end
    S = placed (S, o, numel (S.files(S.open(o).f).note.sections) + 1, staged);
  end
end

function S = do_remove (S)
  [S, h, o] = a_handle (S);
  sec = section (S);
  [S, ok] = changed (S, 9, 'cfsRemoveDS', h, sec);
  if (ok && ! isempty (o) && sure (S, o))
    n = S.files(S.open(o).f).note;
    if (sec < 1 || sec > numel (n.sections))
      S = mismatch (S, sprintf ('removal of section %d of %d accepted', sec, numel (n.sections)));
      return;
    end
    n.sections(sec) = [];
    S.files(S.open(o).f).note = n;
  end
end

function S = do_clear (S)
  [S, h, o] = a_handle (S);
  [S, r] = call (S, 1, 'cfsClearDS', h);
  if (isempty (r.err) && r.out{1} == 0 && ! isempty (o))
    S.open(o).staged = uint8 ([]);
  end
end

function S = do_set_comment (S)
  [S, h, o] = a_handle (S);
  com = text_value ();
  [S, ok] = changed (S, 10, 'cfsSetComment', h, com);
  if (ok && ! isempty (o) && sure (S, o))
    S.files(S.open(o).f).note.comment = com(1:min (72, numel (com)));
  end
end

function S = do_set_var_val (S)
  [S, h, o] = a_handle (S);
  varNo = pick ([0 1 2 3 7 -1 100 2^16 + 1]);
  if (! isempty (o) && sure (S, o) && rand () < 0.6)
    varNo = randi (S.files(S.open(o).f).note.fvs) - 1;
  end
  kind = pick ([0 0 0 1 2^16 2^16 2^16 + 1 -1]);
  set = pick ([0 1 2]);
  % Mostly a value of the class the held record takes.
  type = pick ([2 3 4 5 6 7]);
  if (rand () < 0.8 && lo16 (varNo) >= 0 && lo16 (varNo) <= 99)
    if (file_kind (kind))
      type = S.held.file(lo16 (varNo) + 1).type;
    else
      type = S.held.ds{1 + (set == 1)}(lo16 (varNo) + 1).type;
    end
  end
  value = plain_value (type);
  [S, ok] = changed (S, 11, 'cfsSetVarVal', h, varNo, kind, section (S), value, set);
  if (! ok || isempty (o) || ! sure (S, o) || ! file_kind (kind))
    return;
  end
  n = S.files(S.open(o).f).note;
  if (varNo < 0 || varNo >= n.fvs)
    S = mismatch (S, sprintf ('file variable %d of %d set', varNo, n.fvs));
    return;
  end
  % What the module hands over: the value converted by the held record.
  rec = S.held.file(lo16 (varNo) + 1);
  n.values{varNo + 1} = as_stored (held_bytes (value, rec.type, rec.size), ...
                                   n.types(varNo + 1), n.sizes(varNo + 1));
  n.set(varNo + 1) = true;
  S.files(S.open(o).f).note = n;
end

function S = do_file_info (S)
  [S, h, o] = a_handle (S);
  [S, r] = call (S, 4, 'cfsGetFileInfo', h);
  if (isempty (r.err) && ! isempty (o) && sure (S, o))
    n = S.files(S.open(o).f).note;
    S = expect (S, [r.out{1:4}], [n.chans n.fvs n.dvs numel(n.sections)], 'file information');
  end
end

function S = do_get_var_val (S)
  [S, h] = a_handle (S);
  S = plain (S, 1, 'cfsGetVarVal', h, pick ([0 1 2 -1 100]), kind (), section (S), ...
             pick ([2 3 4 5 6 7 8 1]), pick ([0 1 5 32767 -1]));
end

function S = do_get_chan_data (S)
  [S, h, o] = a_handle (S);
  % A data type outside 2 to 6 closes the file.
  type = pick ([2 3 4 5 6 2 3 7]);
  [S, r] = call (S, 1, 'cfsGetChanData', h, channel (), section (S), offset (), count (), type);
  if (! isempty (r.err) && type == 7)
    S = closed_by_error (S, h, o);
  end
end

function S = do_read_data (S)
  [S, h, o] = a_handle (S);
  sec = section (S);
  start = offset ();
  n = count ();
  [S, r] = call (S, 1, 'cfsReadData', h, sec, start, n, 3);
  if (isempty (r.err) && ! isempty (o) && sure (S, o) && sec >= 1)
    note = S.files(S.open(o).f).note;
    if (sec <= numel (note.sections) && start >= 0 && start + 2 * n <= numel (note.sections{sec}))
      words = typecast (note.sections{sec}(start + 1:start + 2 * n), 'uint16');
      S = expect (S, r.out{1}, double (words(:)), sprintf ('bytes %d to %d of section %d', ...
                  start, start + 2 * n - 1, sec));
    end
  end
end

function S = do_ds_size (S)
  [S, h, o] = a_handle (S);
  sec = section (S);
  [S, r] = call (S, 1, 'cfsGetDSSize', h, sec);
  if (isempty (r.err) && ! isempty (o) && sure (S, o))
    n = S.files(S.open(o).f).note;
    if (sec == 0)
      if (r.out{1} >= 0)
        S = expect (S, r.out{1}, numel (S.open(o).staged), 'size of the section being assembled');
      end
    elseif (sec >= 1 && sec <= numel (n.sections))
      S = expect (S, r.out{1}, numel (n.sections{sec}), sprintf ('size of section %d', sec));
    else
      S = expect (S, r.out{1} < 0, true, sprintf ('size of section %d of %d', sec, numel (n.sections)));
    end
  end
end

% ---- the note

function S = placed (S, o, at, bytes)
  f = S.open(o).f;
  n = S.files(f).note;
  if (at < 1 || at > numel (n.sections) + 1)
    S = mismatch (S, sprintf ('section placed at %d of %d', at, numel (n.sections)));
    return;
  end
  n.sections = [n.sections(1:at - 1), {bytes}, n.sections(at:end)];
  S.files(f).note = n;
  S.open(o).staged = uint8 ([]);
end

function S = closed (S, h, o, result)
  if (isempty (o))
    S = expect (S, result < 0, true, sprintf ('close of handle %d that is not open', h));
    return;
  end
  f = S.open(o).f;
  S.open(o) = [];
  if (strcmp (S.files(f).state, 'open'))
    if (result == 0)
      S.files(f).state = 'closed';
    else
      S.files(f).state = 'unsure';
    end
  end
end

function S = closed_by_error (S, h, o)
  % The module closed the file itself; its close left no error recorded
  % when it went well.
  [S, e] = call (S, 4, 'cfsFileError');
  if (isempty (o))
    return;
  end
  failed = isempty (e.err) && e.out{1} == 1 && e.out{3} == 12;
  S = closed (S, h, o, -failed);
end

function S = close_all (S)
  while (! isempty (S.open))
    h = S.open(1).h;
    [S, r] = call (S, 1, 'cfsCloseFile', h);
    result = -1;
    if (isempty (r.err))
      result = r.out{1};
    end
    S = closed (S, h, 1, result);
  end
end

function S = forget_handle (S, h)
  % A handle given out again belongs to the new file only.
  k = find ([S.open.h] == h);
  for i = k
    f = S.open(i).f;
    S = mismatch (S, sprintf ('handle %d given out while open', h));
    S.files(f).state = 'unsure';
  end
  if (! isempty (k))
    S.open(k) = [];
  end
end

function yes = sure (S, o)
  yes = strcmp (S.files(S.open(o).f).state, 'open');
end

function S = verify (S, f)
  % Reopens a cleanly closed file read-only, reads everything back and
  % compares it with the note.
  n = S.files(f).note;
  [S, r] = call (S, 1, 'cfsOpenFile', S.files(f).path, 0, 0);
  if (! isempty (r.err) || r.out{1} < 0)
    S = mismatch (S, sprintf ('a cleanly closed file does not reopen: %s', r.err));
    S.files(f).state = 'unsure';
    return;
  end
  h = r.out{1};
  S.checks += 1;
  [S, r] = call (S, 4, 'cfsGetFileInfo', h);
  S = expect (S, [r.out{1:4}], [n.chans n.fvs n.dvs numel(n.sections)], 'reopened file information');
  [S, r] = call (S, 3, 'cfsGetGenInfo', h);
  S = expect (S, r.out{3}, n.comment, 'reopened comment');
  [S, types, sizes, values] = read_vars (S, h, n.fvs);
  S = expect (S, [types; sizes], [n.types; n.sizes], 'reopened variable descriptions');
  for v = 1:n.fvs
    S = expect (S, values{v}, n.values{v}, sprintf ('reopened file variable %d', v - 1));
    S.values += n.set(v);
  end
  for s = 1:numel (n.sections)
    [S, r] = call (S, 1, 'cfsGetDSSize', h, s);
    S = expect (S, r.out{1}, numel (n.sections{s}), sprintf ('reopened size of section %d', s));
    [S, bytes] = read_bytes (S, h, s, numel (n.sections{s}));
    S = expect (S, bytes, n.sections{s}, sprintf ('reopened bytes of section %d', s));
    S.bytes += numel (bytes);
    for c = 0:n.chans - 1
      [S, r] = call (S, 7, 'cfsGetFileChan', h, c);
      type = r.out{4};
      [S, r] = call (S, 6, 'cfsGetDSChan', h, c, s);
      points = r.out{2};
      if (points > 0 && type >= 2 && type <= 6)
        [S, r] = call (S, 1, 'cfsGetChanData', h, c, s, 0, min (points, 70000), type);
      end
    end
  end
  [S, r] = call (S, 1, 'cfsCloseFile', h);
  S = expect (S, r.out{1}, 0, 'close after reading back');
end

function [S, types, sizes, values] = read_vars (S, h, fvs)
  types = zeros (1, fvs);
  sizes = zeros (1, fvs);
  values = cell (1, fvs);
  for v = 1:fvs
    [S, r] = call (S, 4, 'cfsGetVarDesc', h, v - 1, 0);
    if (! isempty (r.err))
      continue;
    end
    [sizes(v), types(v)] = r.out{1:2};
    [S, r] = call (S, 1, 'cfsGetVarVal', h, v - 1, 0, 0, types(v), sizes(v));
    values{v} = r.out{1};
  end
end

function [S, bytes] = read_bytes (S, h, sec, size)
  % The section's bytes, read as unsigned 16-bit words and a last byte.
  bytes = uint8 ([]);
  if (size <= 0)
    return;
  end
  words = floor (size / 2);
  if (words > 0)
    [S, r] = call (S, 1, 'cfsReadData', h, sec, 0, words, 3);
    if (! isempty (r.err))
      return;
    end
    bytes = typecast (uint16 (r.out{1}(:)'), 'uint8');
  end
  if (mod (size, 2))
    % The last byte is the low byte of a word that starts one byte earlier.
    [S, r] = call (S, 1, 'cfsReadData', h, sec, size - 2, 1, 3);
    if (! isempty (r.err))
      bytes = uint8 ([]);
      return;
    end
    pair = typecast (uint16 (r.out{1}), 'uint8');
    bytes(end + 1) = pair(2);
  end
end

% ---- held descriptions, as the module keeps them

function held = held_blank ()
  blank = struct ('type', num2cell (zeros (1, 100)), 'size', 0);
  held.file = blank;
  held.ds = {blank, blank};
end

function S = describe (S, varNo, kind, handle, type, size, set)
  [S, r] = call (S, 0, 'cfsSetVarDesc', handle, varNo, kind, size, type, 'u', 'd', set);
  if (! isempty (r.err))
    return;
  end
  v = lo16 (varNo);
  if (v < 0 || v > 99)
    S = mismatch (S, sprintf ('description of varNo %d accepted', varNo));
    return;
  end
  rec = struct ('type', mod (fix0 (type), 256), 'size', lo16 (size));
  if (file_kind (kind))
    S.held.file(v + 1) = rec;
  else
    set = lo16 (set);
    if (set != 0 && set != 1)
      set = 0;
    end
    S.held.ds{set + 1}(v + 1) = rec;
  end
end

function bytes = held_bytes (value, type, size)
  % The start of the area the module hands to operation 11.
  switch (type)
    case {2, 3, 4}
      bytes = typecast (uint32 (mod (fix0 (value), 2^32)), 'uint8');
    case 5
      bytes = typecast (single (value), 'uint8');
    case 6
      bytes = typecast (double (value), 'uint8');
    otherwise
      if (! ischar (value))
        value = '';
      end
      bytes = uint8 (value(1:min (numel (value), max (size, 0))));
  end
  bytes = [bytes, zeros(1, 8, 'uint8')];
end

function v = as_stored (bytes, type, size)
  % What operation 11 takes from the area by the file's description, as
  % cfsGetVarVal gives it back.
  switch (type)
    case 2, v = double (typecast (bytes(1:2), 'int16'));
    case 3, v = double (typecast (bytes(1:2), 'uint16'));
    case 4, v = double (typecast (bytes(1:4), 'int32'));
    case 5, v = double (typecast (bytes(1:4), 'single'));
    case 6, v = typecast (bytes(1:8), 'double');
    otherwise
      z = find (bytes == 0, 1);
      v = char (bytes(1:min ([z - 1, size])));
  end
end

% ---- values

function v = pick (list)
  v = list(randi (numel (list)));
end

function k = kind ()
  k = pick ([0 1 2^16 2^16 + 1 -1 2]);
end

function c = channel ()
  c = randi ([0 5]);
end

function s = section (S)
  s = pick ([0 1 2 3 randi([0 40]) -1]);
end

function o = offset ()
  near = [0 1 32767 32768 65535 65536 2^31 - 1];
  o = pick ([near, near + 1, near(2:end - 1) - 1, randi([0 3000]), -1]);
end

function n = count ()
  near = [1 32767 32768 65535 65536 2^31 - 1];
  n = pick ([near, near + 1, near(2:end) - 1, 0, -1, randi([1 3000]), 982070116]);
end

function h = any_handle (S)
  h = pick ([randi([0 130]), -1, [S.open.h], [S.open.h]]);
end

function [S, h, o] = a_handle (S)
  % An open handle most of the time, else any number from 0 to 130; o is
  % its entry among the open handles, empty when it names none.
  if (! isempty (S.open) && rand () < 0.85)
    h = S.open(randi (numel (S.open))).h;
  else
    h = randi ([-1 130]);
  end
  o = find ([S.open.h] == h, 1);
end

function f = pick_file (S, creating)
  % A file no handle holds, now and then any file.
  free = find (! strcmp ({S.files.state}, 'open'));
  if (! creating)
    free = free(! strcmp ({S.files(free).state}, 'absent') | rand () < 0.1);
  end
  if (isempty (free) || rand () < 0.1)
    f = randi (numel (S.files));
  else
    f = free(randi (numel (free)));
  end
end

function t = text_value ()
  lengths = [0 1 8 9 20 21 72 73 80 300];
  t = char (pick ('aA') + mod (0:pick (lengths) - 1, 26));
end

function v = plain_value (type)
  if (type == 7 || rand () < 0.1)
    v = text_value ();
  else
    v = pick ([0 1 -1 2.5 32767 32768 65535 65536 2^31 - 1 -2^31 1e10 NaN Inf 0.1]);
  end
end

function data = sample_values (type, n)
  % Values that each data type stores exactly, with a few it has to convert.
  ranges = {[-32768 32767], [0 65535], [-2^31 2^31 - 1], [-2^24 2^24], [-2^40 2^40]};
  if (type >= 2 && type <= 6)
    r = ranges{type - 1};
    data = randi (r, 1, n);
  else
    data = randi ([0 10], 1, n);
  end
  if (rand () < 0.1)
    data(1) = pick ([70000 -1.5 NaN 1e12]);
  end
end

function bytes = stored_bytes (data, type)
  % The module's conversion of a data row into stored elements.
  switch (type)
    case {2, 3}
      bytes = typecast (uint16 (mod (fix0 (data), 2^16)), 'uint8');
    case 4
      bytes = typecast (uint32 (mod (fix0 (data), 2^32)), 'uint8');
    case 5
      bytes = typecast (single (data), 'uint8');
    otherwise
      bytes = typecast (double (data), 'uint8');
  end
end

function t = fix0 (v)
  % Truncation toward zero as the module does it: NaN, infinities and
  % values outside 64 bits give 0.
  t = fix (double (v));
  t(! isfinite (t) | abs (t) >= 2^63) = 0;
end

function v = lo16 (x)
  v = mod (fix0 (x) + 2^15, 2^16) - 2^15;
end

function yes = file_kind (kind)
  yes = mod (fix0 (kind), 2^16) == 0;
end

% ---- calls

function [S, r] = call (S, nout, varargin)
  % One module call; an error that is not the module's own is noted as
  % foreign. r.out holds the outputs ([] where none was made).
  S.calls += 1;
  r.out = cell (1, max (nout, 4));
  r.err = '';
  o = cell (1, nout);
  try
    if (nout == 0)
      evalc ('tolvexan (varargin{:});');
    else
      evalc ('[o{1:nout}] = tolvexan (varargin{:});');
    end
    r.out(1:nout) = o;
  catch e
    msg = e.message;
    if (! isempty (regexp (msg, 'undefined|value on right hand side', 'once')))
      % The module made no output after a warning or a printed line.
    elseif (strncmp (msg, 'tolvexan: ', 10))
      r.err = msg;
    else
      r.err = msg;
      S.foreign{end + 1} = sprintf ('%s: %s', varargin{1}, msg);
    end
  end
end

function S = plain (S, nout, varargin)
  [S, ~] = call (S, nout, varargin{:});
end

function [S, ok] = changed (S, ordinal, varargin)
  % A change that returns nothing: it went through when the module raised
  % nothing and the library recorded no refusal of it.
  S = plain (S, 4, 'cfsFileError');
  [S, r] = call (S, 0, varargin{:});
  [S, e] = call (S, 4, 'cfsFileError');
  ok = isempty (r.err) && isempty (e.err) && ! (e.out{1} == 1 && e.out{3} == ordinal);
end

function S = expect (S, got, want, what)
  S.checks += 1;
  if (! isequaln (got, want) && ! (isempty (got) && isempty (want)))
    S = mismatch (S, sprintf ('%s: got %s, want %s', what, disp_short (got), disp_short (want)));
  end
end

function S = mismatch (S, text)
  S.mismatch{end + 1} = text;
end

function s = disp_short (v)
  if (ischar (v))
    s = ['''' v(1:min (end, 40)) ''''];
  else
    s = mat2str (double (v(1:min (end, 8))));
  end
end
