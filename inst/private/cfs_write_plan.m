function plan = cfs_write_plan (d, interval, file, table)
  % Checks the struct that cfswrite was given and fills in every default,
  % so that writing itself only hands values to the module. Nothing is
  % converted here but the small things; the samples stay where they are.
  % table, when given, holds the sections instead of d.sections, sections
  % of data alone as cfs_short_form makes them: table.data, a cell of real
  % full vectors with a row per channel and a column per section, and
  % kind, lo and hi of each as cfs_native('extremes') gives them.
  %
  % plan.comment; plan.channels(k): name, yUnits, xUnits, dataType,
  % dataKind, spacing, other; plan.fileVars(v) and plan.sectionVars(v):
  % description, units, type, size (and value for file variables);
  % plan.raw; plan.sections, a scalar struct that holds the sections as a
  % table, a column per section: flags and bytes (rows), vars (a cell, a
  % row per section variable), and a row per channel in data (a cell of
  % the vectors), lowest and highest (the data's smallest and largest
  % values where they were needed, else NaN), yScale, yOffset, xScale,
  % xOffset, startOffset and points.
  bad = @(varargin) error ('tolvexan:badStruct', ['cannot write ''%s'': ' varargin{1}], ...
                           file, varargin{2:end});
  badData = @(varargin) error ('tolvexan:badData', ['cannot write ''%s'': ' varargin{1}], ...
                               file, varargin{2:end});
  if (~ (isstruct (d) && isscalar (d)))
    bad ('the data must be a scalar struct (as cfsread returns) or a cell array of sweeps');
  end
  cfs_known_fields (d, 'the data', bad);
  L = cfs_limits ();
  plan.comment = cfs_text_field (d, 'comment', '', L.comment, 'the comment', bad);
  plan.raw = false;
  if (isfield (d, 'raw') && ~ isempty (d.raw))
    plan.raw = cfs_flag (d.raw, 'raw', bad);
  end

  if (~ isfield (d, 'channels') || ~ (isstruct (d.channels) || isempty (d.channels)))
    bad ('it needs channels(k) with name, yUnits, xUnits and dataType');
  end
  chans = d.channels;
  nch = numel (chans);
  if (nch > L.channels)
    bad ('it has %d channels; a file holds at most %d', nch, L.channels);
  end
  if (isstruct (chans))
    cfs_known_fields (chans, 'channels', bad);
  end
  if (nch > 0)
    for f = {'name', 'yUnits', 'xUnits', 'dataType'}
      if (~ isfield (chans, f{1}))
        bad ('channels(k) needs the field %s', f{1});
      end
    end
  end
  plan.channels = struct ('name', cell (1, nch), 'yUnits', [], 'xUnits', [], 'dataType', [], ...
                          'dataKind', [], 'spacing', [], 'other', []);
  types = cell (1, nch);
  for k = 1:nch
    c = chans(k);
    what = sprintf ('channel %d', k - 1);
    p.name = cfs_text_field (c, 'name', '', L.name, [what ' name'], bad);
    p.yUnits = cfs_text_field (c, 'yUnits', '', L.units, [what ' yUnits'], bad);
    p.xUnits = cfs_text_field (c, 'xUnits', '', L.units, [what ' xUnits'], bad);
    p.dataType = cfs_type_code (c.dataType, 2:6, what, bad);
    t = cfs_types (p.dataType);
    p.dataKind = cfs_int_field (c, 'dataKind', 0, -128, 127, [what ' dataKind'], bad);
    p.spacing = cfs_int_field (c, 'spacing', t.size, t.size, 32767, [what ' spacing'], bad);
    p.other = cfs_int_field (c, 'other', 0, -32768, 32767, [what ' other'], bad);
    plan.channels(k) = p;
    types{k} = t;
  end

  % File variable 0 is the writer's stamp: the struct's fileVars(k) is file
  % variable k.
  fv = cfs_struct_field (d, 'fileVars', bad);
  cfs_known_fields (fv, 'fileVars', bad);
  if (numel (fv) > L.vars - 1)
    bad ('it has %d file variables; at most %d can be written', numel (fv), L.vars - 1);
  end
  plan.fileVars = struct ('description', cell (1, numel (fv)), 'units', [], 'type', [], ...
                          'size', [], 'value', []);
  for v = 1:numel (fv)
    what = sprintf ('file variable %d', v);
    if (~ isfield (fv, 'value'))
      bad ('fileVars(k) needs the field value');
    end
    plan.fileVars(v) = cfs_var_plan (fv(v), {fv(v).value}, what, bad);
    plan.fileVars(v).value = cfs_var_checked (fv(v).value, plan.fileVars(v), what, bad);
  end

  D = [];
  if (nargin >= 4)
    D = table.data;
    if (size (D, 1) ~= nch)
      % Planned one by one, which names the fault.
      d.sections = struct ('data', num2cell (D', 2)');
      D = [];
    end
  end
  if (isempty (D))
    secs = cfs_struct_field (d, 'sections', bad);
    ns = numel (secs);
    cfs_known_fields (secs, 'sections', bad);
  else
    secs = struct ('data', {});
    ns = size (D, 2);
  end
  sv = cfs_struct_field (d, 'sectionVars', bad);
  nsv = numel (sv);
  cfs_known_fields (sv, 'sectionVars', bad);
  if (nsv > L.vars)
    bad ('it has %d section variables; at most %d can be written', nsv, L.vars);
  end
  if (ns > 0 && nsv > 0 && ~ isfield (secs, 'vars'))
    bad ('sections(s) needs the field vars, one value for each section variable');
  end
  % Values without descriptions would be lost: each section's vars holds
  % one value for each of sectionVars, no more.
  if (isfield (secs, 'vars'))
    for s = 1:ns
      if (~ ((iscell (secs(s).vars) && numel (secs(s).vars) == nsv) ...
             || (nsv == 0 && isempty (secs(s).vars))))
        bad (['sections(%d).vars must be a cell of %d values, one for each of sectionVars ' ...
              '(it holds %s)'], s, nsv, cfs_shown (secs(s).vars));
      end
    end
  end
  plan.sectionVars = struct ('description', cell (1, nsv), 'units', [], 'type', [], 'size', []);
  for v = 1:nsv
    values = cell (1, ns);
    for s = 1:ns
      values{s} = secs(s).vars{v};
    end
    p = cfs_var_plan (sv(v), values, sprintf ('section variable %d', v - 1), bad);
    plan.sectionVars(v) = rmfield (p, 'value');
  end

  if (ns > 0 && nch > 0 && isempty (D) && ~ isfield (secs, 'data'))
    bad ('sections(s) needs the field data, a cell of one column per channel');
  end
  if (isnumeric (interval) && isempty (interval))
    interval = 1;
  end
  if (~ (isnumeric (interval) && isreal (interval) && ~ issparse (interval) ...
         && any (numel (interval) == [1 nch]) && all (isfinite (interval(:)))))
    bad ('the sample interval must be one finite real number, or one per channel, not %s', ...
         cfs_shown (interval));
  end
  interval = double (interval) .* ones (1, nch);
  sizes = cellfun (@(t) t.size, types);
  spacing = [plan.channels.spacing];
  % What is the same for every section: which channels take a scale from
  % their data where none is given, and the x step where neither times
  % nor a step are given.
  autoScale = cellfun (@(t) t.integer, types) & ~ plan.raw;
  xDefault = double (single (interval));
  % Whether every section holds a row cell of one non-empty vector of
  % doubles per channel, checked for the whole file at once; then the
  % channels that are all of one type and take their scales from the data
  % have them chosen for the whole file at once too (a section that gives
  % its scales takes them instead).
  checked = nch > 0 && ns > 0;
  if (checked && isempty (D))
    all_ = {secs.data};
    checked = all (cellfun ('isclass', all_, 'cell')) && all (cellfun ('size', all_, 1) == 1) ...
              && all (cellfun ('size', all_, 2) == nch);
    if (checked)
      all_ = [all_{:}];
    end
  end
  if (checked && isempty (D))
    % Kind 1: a real full 2-D array of doubles; with the extremes of each.
    [kind, lo, hi] = cfs_native_call ('extremes', file, all_);
  elseif (checked)
    all_ = reshape (D, 1, []);
    kind = table.kind;
    lo = table.lo;
    hi = table.hi;
  end
  if (checked && isempty (D))
    checked = all (kind(:) == 1) && ~ any (cellfun ('isempty', all_)) ...
              && all (cellfun ('size', all_, 1) == 1 | cellfun ('size', all_, 2) == 1);
  elseif (checked)
    % The table's entries are vectors already.
    checked = all (kind(:) == 1) && ~ any (cellfun ('isempty', all_));
  end
  together = checked && all (autoScale) ...
             && all ([plan.channels.dataType] == plan.channels(1).dataType);
  if (together)
    [fileScale, fileOffset, fileEnds] = cfs_auto_scale (all_, types{1}, [lo(:), hi(:)]);
    fileScale = reshape (fileScale, nch, ns);
    fileOffset = reshape (fileOffset, nch, ns);
    if (nsv == 0 && (~ isempty (D) || isequal (fieldnames (secs), {'data'})))
      % Sections of data alone are planned for the whole file at once.
      plan.sections = cfs_plan_at_once (reshape (all_, nch, ns), fileScale, fileOffset, fileEnds, ...
                                        xDefault, sizes, spacing);
      if (~ isempty (plan.sections))
        return;
      end
    end
  end
  clear all_;
  if (~ isempty (D))
    secs = struct ('data', num2cell (D', 2)');
  end
  list = struct ('flags', cell (1, ns), 'bytes', [], 'vars', [], 'chan', []);
  for s = 1:ns
    sec = secs(s);
    p = struct ('flags', 0, 'bytes', 0, 'vars', {{}}, 'chan', []);
    if (isfield (sec, 'flags') && ~ isempty (sec.flags))
      p.flags = cfs_int_field (sec, 'flags', 0, 0, 65535, sprintf ('sections(%d).flags', s), bad);
    elseif (isfield (sec, 'flagNumbers') && ~ isempty (sec.flagNumbers))
      n = sec.flagNumbers;
      if (~ (isnumeric (n) && isreal (n) && ~ issparse (n) && all (n(:) == fix (n(:)) & n(:) >= 0 & n(:) <= 15)))
        bad ('sections(%d).flagNumbers must be flag numbers from 0 to 15', s);
      end
      p.flags = sum (2 .^ unique (double (n(:))));
    end
    if (nsv > 0)
      for v = 1:nsv
        p.vars{v} = cfs_var_checked (sec.vars{v}, plan.sectionVars(v), ...
                               sprintf ('section %d variable %d', s, v - 1), bad);
      end
    end
    if (nch == 0 && isfield (sec, 'data') && ~ isempty (sec.data))
      bad ('sections(%d).data holds %s, but there are no channels to hold it', s, cfs_shown (sec.data));
    end
    if (nch > 0 && ~ (iscell (sec.data) && numel (sec.data) == nch))
      bad ('sections(%d).data must be a cell of %d columns, one per channel', s, nch);
    end
    times = {};
    if (isfield (sec, 'time') && ~ isempty (sec.time))
      if (~ (iscell (sec.time) && numel (sec.time) == nch))
        bad ('sections(%d).time must be a cell of %d rows or columns, one per channel, not %s', ...
             s, nch, cfs_shown (sec.time));
      end
      times = sec.time;
    end
    given = struct ();
    if (isfield (sec, 'channels') && ~ isempty (sec.channels))
      if (~ (isstruct (sec.channels) && numel (sec.channels) == nch))
        bad ('sections(%d).channels must be a struct array of %d entries, one per channel, not %s', ...
             s, nch, cfs_shown (sec.channels));
      end
      given = sec.channels;
      cfs_known_fields (given, 'sections.channels', bad);
    end
    % Which of the fields kept from a read the section has, once for all
    % its channels; each channel's entry may still be empty. The section's
    % channels are planned as rows, one entry per channel.
    ys = all (isfield (given, {'yScale', 'yOffset'}));
    xs = all (isfield (given, {'xScale', 'xOffset'}));
    so = isfield (given, 'startOffset');
    anyGiven = ~ isempty (fieldnames (given));
    data = cell (1, 0);
    if (nch > 0)
      data = reshape (sec.data, 1, nch);
    end
    extremes = cell (1, nch);
    yScale = ones (1, nch);
    yOffset = zeros (1, nch);
    xScale = xDefault;
    xOffset = zeros (1, nch);
    starts = cell (1, nch);
    points = zeros (1, nch);
    if (together)
      yScale = fileScale(:, s)';
      yOffset = fileOffset(:, s)';
    end
    for k = 1:nch
      x = data{k};
      if (~ (checked || ((isnumeric (x) || islogical (x)) && isreal (x) && ~ issparse (x) ...
                         && ndims (x) == 2 && (isvector (x) || isempty (x)))))
        bad ('channel %d of sections(%d) must be a real full vector, not %s', k - 1, s, cfs_shown (x));
      end
      points(k) = numel (x);
      gy = []; gb = []; gx = []; go = [];
      if (anyGiven)
        gk = given(k);
        where = sprintf ('sections(%d).channels(%d).', s, k);
        gy = cfs_scalar_field (gk, 'yScale', [where 'yScale'], bad);
        gb = cfs_scalar_field (gk, 'yOffset', [where 'yOffset'], bad);
        gx = cfs_scalar_field (gk, 'xScale', [where 'xScale'], bad);
        go = cfs_scalar_field (gk, 'xOffset', [where 'xOffset'], bad);
      end
      if (ys && ~ isempty (gy) && ~ isempty (gb))
        yScale(k) = double (single (gy));
        yOffset(k) = double (single (gb));
      elseif (together)
        extremes{k} = fileEnds((s - 1) * nch + k, :);
      elseif (autoScale(k))
        [yScale(k), yOffset(k), extremes{k}] = cfs_auto_scale (x, types{k});
      end
      if (~ (plan.raw || (isfinite (yScale(k)) && yScale(k) ~= 0 && isfinite (yOffset(k)))))
        bad ('channel %d of sections(%d) needs a finite yScale other than 0 and a finite yOffset', ...
             k - 1, s);
      end
      if (~ plan.raw && ~ isempty (x) && (types{k}.code == 5 || yScale(k) ~= 1 || yOffset(k) ~= 0) ...
          && ~ types{k}.integer)
        cfs_float_fits (x, types{k}, yScale(k), yOffset(k), sprintf ('channel %d of sections(%d)', k - 1, s), badData);
      elseif (plan.raw && types{k}.code == 5 && ~ isempty (x))
        cfs_float_fits (x, types{k}, 1, 0, sprintf ('channel %d of sections(%d)', k - 1, s), badData);
      end
      if (xs && ~ isempty (gx) && ~ isempty (go))
        xScale(k) = double (single (gx));
        xOffset(k) = double (single (go));
      elseif (~ isempty (times) && ~ isempty (times{k}))
        what = sprintf ('channel %d of sections(%d)', k - 1, s);
        if (numel (times{k}) ~= numel (x))
          bad ('%s has %d samples but %d times', what, numel (x), numel (times{k}));
        end
        [xScale(k), xOffset(k)] = cfs_x_scale (times{k}, interval(k), what, bad);
      end
      if (so)
        starts{k} = given(k).startOffset;
        if (~ isempty (starts{k}))
          cfs_int_field (given(k), 'startOffset', 0, 0, 2^31 - 1, ...
                         sprintf ('sections(%d).channels(%d).startOffset', s, k), bad);
        end
      end
    end
    if (isfield (sec, 'bytes') && ~ isempty (sec.bytes))
      p.bytes = cfs_int_field (sec, 'bytes', 0, 0, 2^31 - 1, sprintf ('sections(%d).bytes', s), bad);
    end
    p.chan = struct ('data', {data}, 'extremes', {extremes}, 'yScale', yScale, ...
                     'yOffset', yOffset, 'xScale', xScale, 'xOffset', xOffset, ...
                     'startOffset', cfs_layout (points, starts, sizes, spacing, p.bytes, s, bad), ...
                     'points', points);
    list(s) = p;
  end
  plan.sections = as_table (list, nch, nsv);
end

function t = as_table (list, nch, nsv)
  % The sections planned one by one, list(s) (flags, bytes, vars, and chan
  % with one entry per channel in each field), as the table of
  % plan.sections.
  ns = numel (list);
  t = struct ('flags', zeros (1, ns), 'bytes', zeros (1, ns), 'vars', {cell(nsv, ns)}, ...
              'data', {cell(nch, ns)}, 'lowest', zeros (nch, ns), 'highest', zeros (nch, ns), ...
              'yScale', zeros (nch, ns), 'yOffset', zeros (nch, ns), 'xScale', zeros (nch, ns), ...
              'xOffset', zeros (nch, ns), 'startOffset', zeros (nch, ns), 'points', zeros (nch, ns));
  if (ns == 0)
    return;
  end
  t.flags = [list.flags];
  t.bytes = [list.bytes];
  if (nsv > 0)
    t.vars = reshape ([list.vars], nsv, ns);
  end
  chans = [list.chan];
  for f = {'yScale', 'yOffset', 'xScale', 'xOffset', 'startOffset', 'points'}
    t.(f{1}) = reshape ([chans.(f{1})], nch, ns);
  end
  t.data = reshape ([chans.data], nch, ns);
  ends = reshape ([chans.extremes], nch, ns);
  known = ~ cellfun ('isempty', ends);
  t.lowest = nan (nch, ns);
  t.highest = nan (nch, ns);
  t.lowest(known) = cellfun (@(e) e(1), ends(known));
  t.highest(known) = cellfun (@(e) e(2), ends(known));
end

%!test
%! % Sweeps taken apart by builtins (the table) and the same sweeps as a
%! % struct of sections plan alike: for the whole file at once, section
%! % by section (a flipped row, an int16 sweep, a channel of its own type,
%! % NaN and Inf).
%! opts = struct ('names', {{}}, 'yUnits', {{}}, 'xUnits', {{}}, 'dataType', 'int16', 'comment', '');
%! cases = {
%!   {[1; 2; 3], [4; -5], (1:7)' / 3}, 'int16'
%!   {[1 2; 3 4; 5 6], [7 8; 9 9], [-1 1; 0 0]}, {'int16', 'int32'}
%!   {[1; 2], [3 4 5], int16([6; 7])}, 'uint16'
%!   {[1; 2], [3; NaN; Inf]}, 'int16'
%!   {[1; 2], [3; 4]}, 'double'
%! };
%! for i = 1:rows (cases)
%!   opts.dataType = cases{i, 2};
%!   [d, table] = cfs_short_form (cases{i, 1}, opts, 'x.cfs', []);
%!   assert (! isempty (table) && ! isfield (d, 'sections'), sprintf ('case %d', i));
%!   fast = cfs_write_plan (d, 1e-4, 'x.cfs', table);
%!   slow = cfs_write_plan (cfs_short_form (cases{i, 1}, opts, 'x.cfs', []), 1e-4, 'x.cfs');
%!   assert (isequaln (fast, slow), sprintf ('case %d', i));
%! end
