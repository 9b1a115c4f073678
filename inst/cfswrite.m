function varargout = cfswrite (file, d, varargin)
  % CFSWRITE  Write a CFS data file from a struct, or from sweeps.
  %
  %   cfswrite(file, d)
  %   cfswrite(file, d, 'append', true)
  %   cfswrite(file, sweeps, 'names', names, 'yUnits', units, 'interval', dt, ...
  %            'dataType', type)
  %
  %   d has the shape that cfsread returns, and cfsread(file) then returns
  %   it again: after cfswrite(f2, cfsread(f1)), cfsread(f2) equals
  %   cfsread(f1) in every field but the creation date and time. Only
  %   these fields are needed:
  %     channels(k)        name, yUnits, xUnits, dataType (a code, 2 to 6,
  %                        or a class name: 'int16', 'uint16', 'int32',
  %                        'single', 'double')
  %     sections(s).data   a cell with one vector per channel, in
  %                        physical units; channels may differ in length,
  %                        and so may sections
  %   and for each channel's x axis sections(s).time (a cell of evenly
  %   spaced times: the first gives xOffset, the step xScale; every time
  %   must lie on that axis, to the rounding of the step to single
  %   precision) or the sample interval (option 'interval'; 1 when neither
  %   is given, and for an append the file's).
  %   Every other field takes a default: comment '', dataKind 0, spacing
  %   the element size, other 0, flags 0 (or flagNumbers), fileVars(k)
  %   and sectionVars(k) (description, units, type 2 to 7, size) with
  %   fileVars(k).value and sections(s).vars{k}; a variable's type
  %   defaults to 7 for a text and 6 for a number. Fields that cfsread
  %   returns are kept: sections(s).channels(k) with yScale, yOffset,
  %   xScale, xOffset and startOffset, sections(s).bytes, and d.raw (true:
  %   data holds stored values, not physical ones). A field that is none
  %   of these (a misspelt yUnit beside yUnits) is an error, as are values
  %   in sections(s).vars without a description in sectionVars: nothing
  %   given is dropped without a word.
  %
  %   For integer storage (int16, uint16, int32) values are rounded to the
  %   nearest stored value and saturated at the ends of its range. Where a
  %   section's channel gives no yScale and yOffset, they are chosen from
  %   the data: the smallest value is stored as the type's smallest and
  %   the largest as its largest (for int32, to the precision of a
  %   single-precision scale), and every value reads back within half a
  %   step (yScale / 2). NaN cannot be stored as an integer and is an
  %   error. For single and double storage, a finite value whose stored
  %   value (x - yOffset) / yScale passes the type's range is an error (it
  %   would read back as Inf or NaN). Scales, offsets and x steps are kept
  %   as single-precision values, as the file stores them. The writer lays
  %   the channels out inside each section, one after another, unless
  %   startOffset is given for every channel.
  %
  %   The file is written under a temporary name beside the target
  %   ('.<name>.<token>.part') and moved into place only when complete:
  %   after an error nothing half-written is left, and an existing file at
  %   the target is unchanged. While it writes, cfswrite holds a lock file
  %   beside it ('.<name>.<token>.lock', held locked); a cfswrite,
  %   cfsread or cfsinfo of the same target removes the temporaries of
  %   writers that were killed, whose lock nobody holds, and no others. A
  %   target that is open for writing or editing (here or in another
  %   process) is not replaced: that is an error (tolvexan:create), as it
  %   is for the library's own cfsCreateCFSFile.
  %
  %   'append', true adds d's sections to the existing file, whose
  %   channels (name, units, data type, spacing) and section variables
  %   must be those of d; its file variables and comment stay as they are.
  %   What d or the options leave out is the file's: its channels (for
  %   sweeps, the names, units and data types; for a struct without
  %   channels, all of them) and its sample interval, each channel's x
  %   step in its last section. Given ones that differ are an error
  %   (tolvexan:mismatch).
  %
  %   Short form: sweeps is a row or column cell with one entry per
  %   section, each a real matrix with one column per channel or a row or
  %   column cell of one vector per channel. A vector, row or column, is
  %   one channel: a row is taken as one sample of each channel only when
  %   'names' names as many channels as it has elements. Options: 'names'
  %   (a cell of channel names; default 'Channel 1', ...), 'yUnits' and
  %   'xUnits' (a text for all channels or a cell with one per channel;
  %   xUnits default 's'), 'interval' (the sample interval, for all or one
  %   per channel), 'dataType' (a code or class name, for all or one per
  %   channel; default 'double') and 'comment'. These options are of
  %   sweeps only: with a struct they are an error ('interval' and
  %   'append' are taken by both).
  %
  %   Limits, checked before anything is written: at most 1024 channels,
  %   32767 data sections, 99 file variables (fileVars) and 100 section
  %   variables; texts of at most 72 characters for the comment, 20 for a
  %   channel's name and a variable's description, 8 for units, and a
  %   text variable's size (at most 32767); no text holds a zero
  %   character. A file name has at most 1023 characters, and so must the
  %   temporary's beside it (about 20 more).
  %
  %   Errors have identifiers tolvexan:...: tolvexan:badArgument,
  %   tolvexan:badOption, tolvexan:badStruct (a field that cannot be
  %   written as given, named in the message with what it must be),
  %   tolvexan:badData (NaN for integer storage, a value past a float
  %   type's range), tolvexan:create and tolvexan:open (the library
  %   refused the file; for -2 the message says why: no such folder, a
  %   target open for writing or editing...), tolvexan:write,
  %   tolvexan:mismatch (append to a file with other channels).
  %
  %   Example:
  %     t = (0:999)' / 1e4;
  %     sweeps = {[sin(2*pi*50*t), cos(2*pi*50*t)], [t, -t]};
  %     cfswrite('two.cfs', sweeps, 'names', {'Voltage', 'Current'}, ...
  %              'yUnits', {'mV', 'pA'}, 'interval', 1e-4, 'dataType', 'int16');
  %     d = cfsread('two.cfs');
  %     d.channels(2).name, d.sections(1).data{2}(1:3)
  %
  %   See also CFSREAD, CFSINFO.
  if (nargout > 0)
    error ('tolvexan:badArgument', 'cfswrite returns nothing; call it as cfswrite (file, d, ...)');
  end
  if (nargin < 2)
    error ('tolvexan:badArgument', 'usage: cfswrite (file, d, name, value, ...)');
  end
  if (~ (ischar (file) && isrow (file)))
    error ('tolvexan:badArgument', 'cfswrite: the file name must be a character row, not %s', ...
           cfs_shown (file));
  end
  cfs_file_name (file, 'write');
  [~, base] = cfs_split_path (file);
  if (isempty (base) || any (strcmp (base, {'.', '..'})))
    error ('tolvexan:badArgument', 'cannot write ''%s'': the name is a folder''s, not a file''s', file);
  end
  opts = cfs_options (varargin, struct ('append', false, 'interval', [], 'names', {{}}, ...
                                        'yUnits', {{}}, 'xUnits', {{}}, 'dataType', [], ...
                                        'comment', ''), 'cfswrite');
  append = cfs_flag (opts.append, 'append', @(varargin) error ('tolvexan:badOption', ...
                                                                ['cfswrite: ' varargin{1}], varargin{2:end}));

  [~, token] = cfs_split_path (tempname ());
  token = regexprep (token, '[^A-Za-z0-9_-]', '');
  [temp, marker] = cfs_temp_names (file, token);
  if (numel (temp) > 1023)
    error ('tolvexan:badArgument', ['cannot write ''%s'': its temporary file beside it would have ' ...
                                    'a name of %d characters, and at most 1023 are taken'], ...
           file, numel (temp));
  end
  % The temporaries of writers of this target that died go first.
  cfs_remove_dead (file);
  % One guard for every path out: it closes what is open and deletes
  % what is not in place, as the state says. state('lock') is the target,
  % held open for editing so that no writer or editor of it, here or in
  % another process, loses its work to the file put in its place: as the
  % library's own creation over a file, the target is not replaced while
  % it is open for writing or editing. Windows itself does not rename over
  % a file that is held open, by its opener either, so there it is not
  % held. state('marker') is the writer's lock file, held while its
  % temporary exists, from before it is made until after it is renamed or
  % removed, so that other writers of the target leave the temporary alone
  % (see cfs_remove_dead): an empty file under an flock held by the native
  % helper, and on Windows a file of the library's held open for writing.
  holdTarget = ~ ispc ();
  state = containers.Map ();
  state('h') = -1;
  state('lock') = -1;
  state('marker') = -1;
  state('placed') = false;
  guard = onCleanup (@() cfs_abandon (temp, marker, state));
  existing = [];
  held = 0;
  if (append)
    % Held from before it is read until its copy is in its place.
    state('lock') = cfs_open (file, double (holdTarget));
    [~, ~, ~, held] = tolvexan ('cfsGetFileInfo', state('lock'));
    % Of the file's sections only the last is described: its x steps are
    % the defaults of the sections appended.
    existing = cfs_info_read (state('lock'), file, held(held > 0), ':');
    if (~ holdTarget)
      cfs_close (state('lock'));
      state('lock') = -1;
    end
  end
  % Sweeps that are real full matrices come as a table of their channels'
  % vectors, without a struct of sections.
  table = [];
  if (iscell (d))
    [d, table] = cfs_short_form (d, opts, file, existing);
  elseif (~ isempty (opts.names) || ~ isempty (opts.yUnits) || ~ isempty (opts.xUnits) ...
          || ~ isempty (opts.dataType) || ~ isempty (opts.comment))
    error ('tolvexan:badOption', ['cannot write ''%s'': names, yUnits, xUnits, dataType and ' ...
                                  'comment are options of sweeps; a struct holds them itself'], file);
  end
  interval = opts.interval;
  if (append)
    [d, interval] = cfs_fit_existing (d, existing, file, interval);
  end
  % Operation 15 counts sections in 16 bits.
  most = cfs_limits ().sections;
  ns = 0;
  if (~ isempty (table))
    ns = size (table.data, 2);
  elseif (isstruct (d) && isfield (d, 'sections'))
    ns = numel (d.sections);
  end
  if (held + ns > most)
    error ('tolvexan:badStruct', 'cannot write ''%s'': a file holds at most %d data sections, not %d', ...
           file, most, held + ns);
  end
  if (isempty (table))
    plan = cfs_write_plan (d, interval, file);
  else
    plan = cfs_write_plan (d, interval, file, table);
  end

  if (holdTarget)
    % An empty file under an flock that the native helper holds.
    m = cfs_native_call ('lock', marker);
  else
    m = tolvexan ('cfsCreateCFSFile', marker, '', 0, 0, 1, 0);
  end
  state('marker') = m;
  if (m < 0)
    cfs_fail ('create', 'write', file, cfs_refusal (marker, m, 'create its temporary file'));
  end
  [~, ~, ~, ~] = tolvexan ('cfsFileError');
  % The module converts section variable values by the descriptions it
  % holds, so they are those of the file, also of a file appended to
  % (whose descriptions the plan has taken).
  for v = 1:numel (plan.sectionVars)
    p = plan.sectionVars(v);
    tolvexan ('cfsSetVarDesc', 0, v - 1, 1, p.size, p.type, p.units, p.description);
  end
  if (append)
    [ok, msg] = copyfile (file, temp);
    if (~ ok)
      cfs_fail ('write', 'append to', file, sprintf ('it could not be copied (%s)', msg));
    end
    h = tolvexan ('cfsOpenFile', temp, 1, 0);
    state('h') = h;
    if (h < 0)
      cfs_fail ('open', 'append to', file, cfs_refusal (temp, h, 'open its copy'));
    end
    [~, ~, ~, ~] = tolvexan ('cfsFileError');
  else
    for v = 1:numel (plan.fileVars)
      p = plan.fileVars(v);
      tolvexan ('cfsSetVarDesc', 0, v, 0, p.size, p.type, p.units, p.description);
    end
    h = tolvexan ('cfsCreateCFSFile', temp, plan.comment, 1024, numel (plan.channels), ...
                  numel (plan.fileVars) + 1, numel (plan.sectionVars));
    state('h') = h;
    if (h < 0)
      cfs_fail ('create', 'create', file, cfs_refusal (temp, h, 'create its temporary file'));
    end
    [~, ~, ~, ~] = tolvexan ('cfsFileError');
    for k = 1:numel (plan.channels)
      c = plan.channels(k);
      tolvexan ('cfsSetFileChan', h, k - 1, c.name, c.yUnits, c.xUnits, c.dataType, ...
                c.dataKind, c.spacing, c.other);
    end
    for v = 1:numel (plan.fileVars)
      tolvexan ('cfsSetVarVal', h, v, 0, 0, plan.fileVars(v).value);
    end
    cfs_check_record ('write', 'describe the channels and variables of', file);
  end

  cfs_write_sections (h, plan, file);

  r = tolvexan ('cfsCloseFile', h);
  state('h') = -1;
  if (r < 0)
    cfs_fail ('write', 'write', file, r);
  end
  if (holdTarget && state('lock') < 0 && exist (file, 'file') == 2)
    % A file that is not of this library (-3) is replaced, as the library
    % replaces it.
    lock = tolvexan ('cfsOpenFile', file, 1, 0);
    if (lock < 0 && lock ~= -3)
      cfs_fail ('create', 'replace', file, lock);
    end
    state('lock') = lock;
  end
  cfs_place (temp, file);
  state('placed') = true;
end
