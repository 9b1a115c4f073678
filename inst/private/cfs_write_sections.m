function cfs_write_sections (h, plan, file)
  % Writes the planned data sections (plan.sections, as cfs_write_plan
  % describes it) into file h, and the native helper assembles, describes
  % and appends every section in one call. A channel of an integer type
  % whose values are doubles (as sweeps are), and one of doubles stored
  % without a scale, go to the helper as they are: it makes their stored
  % values as cfs_stored does, section by section. The stored values of
  % the other channels are made here, by cfs_stored, in blocks that keep
  % its temporaries small.
  nch = numel (plan.channels);
  T = plan.sections;
  ns = numel (T.flags);
  types = cell (1, nch);
  for k = 1:nch
    types{k} = cfs_types (plan.channels(k).dataType);
  end
  P = T.points;
  A = T.yScale;
  B = T.yOffset;
  D = T.data;

  % Which channels the helper converts. The first NaN of an integer
  % channel is refused for its section and channel wherever it is found,
  % so either the helper converts every integer channel or none.
  native = false (1, nch);
  if (ns > 0)
    doubles = false (1, nch);
    for k = 1:nch
      doubles(k) = all (cellfun ('isclass', D(k, :), 'double'));
    end
    integer = cellfun (@(t) t.integer, types);
    native = integer & all (doubles(integer));
    for k = find (cellfun (@(t) t.code == 6, types))
      native(k) = doubles(k) && (plan.raw || (all (A(k, :) == 1) && all (B(k, :) == 0)));
    end
  end

  % Where the planning found each section's smallest and largest value,
  % whether any stored value can pass the type's range is known without a
  % search.
  check = true (1, nch);
  for k = find (~ native)
    lo = T.lowest(k, :)';
    hi = T.highest(k, :)';
    if (types{k}.integer && ns > 0 && ~ any (isnan (lo) | isnan (hi)))
      m = [lo, hi];
      if (~ plan.raw)
        m = [(lo - B(k, :)') ./ A(k, :)', (hi - B(k, :)') ./ A(k, :)'];
      end
      check(k) = ~ (all (round (min (m, [], 2)) >= types{k}.lo) ...
                    && all (round (max (m, [], 2)) <= types{k}.hi));
    end
  end

  % The stored values of each other channel in every section, one after
  % another, made a run of sections at a time: runs that stay in the cache
  % keep the joined vectors and cfs_stored's temporaries small. A NaN,
  % which integer storage cannot keep, is refused for the first section
  % that holds one, and there for its first channel; the runs go in the
  % sections' order, so it is found in the first run that holds one.
  stored = cell (1, nch);
  done = zeros (1, nch);
  for k = 1:nch
    if (native(k))
      stored{k} = D(k, :);
    else
      stored{k} = zeros (sum (P(k, :)), 1, types{k}.class);
    end
  end
  block = 131072;
  run = ceil (cumsum (sum (P(~ native, :), 1)) / block);
  first = [1, find(diff (run)) + 1];
  last = [first(2:end) - 1, ns];
  if (ns == 0 || all (native))
    first = [];
  end
  for j = 1:numel (first)
    r = first(j):last(j);
    X = cell (1, nch);
    bad = inf (1, nch);
    for k = find (~ native)
      X{k} = column (D(k, r));
      x = X{k};
      if (types{k}.integer && isfloat (x) && isnan (sum (x)) && any (isnan (x)))
        bad(k) = r(find (cumsum (P(k, r)) >= find (isnan (x), 1), 1));
      end
    end
    if (any (isfinite (bad)))
      s = min (bad);
      k = find (bad == s, 1);
      cfs_stored (D{k, s}, types{k}, A(k, s), B(k, s), plan.raw, true, [k - 1, s], file);
    end
    for k = find (~ native)
      y = stored_values (X{k}, D(k, r), P(k, r), types{k}, A(k, r), B(k, r), plan.raw, ...
                         check(k), k - 1, r(1) - 1, file);
      stored{k}(done(k) + 1:done(k) + numel (y)) = y;
      done(k) = done(k) + numel (y);
      X{k} = [];
    end
  end
  clear X x y;

  job = struct ('codes', reshape ([plan.channels.dataType], 1, []), ...
                 'spacing', reshape ([plan.channels.spacing], 1, []), ...
                 'points', P, 'starts', T.startOffset, 'yScale', A, 'yOffset', B, ...
                 'xScale', T.xScale, 'xOffset', T.xOffset, 'flags', T.flags, 'bytes', T.bytes, ...
                 'data', {stored}, 'raw', plan.raw, 'vars', {T.vars}, ...
                 'varTypes', reshape ([plan.sectionVars.type], 1, []), ...
                 'varSizes', reshape ([plan.sectionVars.size], 1, []));
  clear stored D T;
  status = cfs_native_call ('write', file, h, job);
  s = status(3);
  switch (status(2))
    case 1
      cfs_fail ('write', sprintf ('write channel %d of data section %d into', status(4), s), ...
                file, status(1));
    case 2
      cfs_fail ('write', sprintf ('add data section %d to', s), file, status(1));
    case 3
      cfs_fail ('write', sprintf ('write data section %d of', s), file, status(1));
    case 4
      cfs_fail ('write', sprintf ('write data section %d into', s), file, status(1));
    case 5
      % A NaN that an integer type cannot store: refused as cfs_stored
      % refuses it.
      k = status(4) + 1;
      cfs_stored (job.data{k}{s}, types{k}, A(k, s), B(k, s), plan.raw, true, [k - 1, s], file);
      cfs_fail ('badData', 'write', file, sprintf ('channel %d of data section %d holds NaN', k - 1, s));
  end
end

function y = stored_values (x, parts, points, t, a, b, raw, check, channel, before, file)
  % The stored values of one channel in a run of sections, one after
  % another, as a column of the class of type t: x holds the channel's
  % values of those sections as one column, parts its vector in each
  % section, a and b its scale and offset in each; `before` sections come
  % before the run. Its NaN have been refused already. check: false where
  % no value can pass an integer type's range.
  n = sum (points);
  if (n == 0)
    y = zeros (0, 1, t.class);
    return;
  end
  scaled = ~ raw & (a ~= 1 | b ~= 0);
  if (t.code == 6 && ~ any (scaled))
    y = double (x);
    return;
  end
  if (~ t.integer && any (scaled))
    % A scaled single or double channel is converted section by section:
    % cfs_stored looks for each value's closest stored value under one
    % scale.
    y = zeros (n, 1, t.class);
    at = 0;
    for s = find (points > 0)
      y(at + 1:at + points(s)) = cfs_stored (parts{s}(:), t, a(s), b(s), raw, true, ...
                                             [channel, before + s], file);
      at = at + points(s);
    end
    return;
  end
  % Blocks that stay in the cache keep cfs_stored's temporaries small and
  % each pass over them cheap.
  block = 131072;
  if (all (a == a(1)) && all (b == b(1)))
    a = a(1);
    b = b(1);
  elseif (all (points == points(1)))
    % Sections of one length: a column each, under its own scale.
    y = zeros (points(1), numel (points), t.class);
    x = reshape (x, points(1), []);
    step = max (1, floor (block / points(1)));
    for i = 1:step:numel (points)
      e = min (i + step - 1, numel (points));
      y(:, i:e) = cfs_stored (x(:, i:e), t, a(i:e), b(i:e), raw, check, [channel, 1], file);
    end
    y = y(:);
    return;
  else
    a = runs (a, points);
    b = runs (b, points);
  end
  if (n <= block)
    y = cast (cfs_stored (x, t, a, b, raw, check, [channel, 1], file), t.class);
    return;
  end
  y = zeros (n, 1, t.class);
  for i = 1:block:n
    e = min (i + block - 1, n);
    if (isscalar (a))
      y(i:e) = cfs_stored (x(i:e), t, a, b, raw, check, [channel, 1], file);
    else
      y(i:e) = cfs_stored (x(i:e), t, a(i:e), b(i:e), raw, check, [channel, 1], file);
    end
  end
end

function v = runs (v, counts)
  % Each v(i) counts(i) times, one after another, as a column; counts
  % holds at least one that is not 0.
  v = v(:);
  counts = counts(:);
  keep = counts > 0;
  v = v(keep);
  counts = counts(keep);
  at = zeros (sum (counts), 1);
  at(cumsum ([1; counts(1:end - 1)])) = 1;
  v = v(cumsum (at));
end

function x = column (x)
  % The vectors of cell x, one after another, as one column: in their
  % class where they share one, else as doubles.
  if (isempty (x))
    x = zeros (0, 1);
  elseif (isscalar (x))
    x = x{1}(:);
  elseif (all (cellfun ('size', x, 2) <= 1) && all (cellfun ('isclass', x, class (x{1}))))
    x = vertcat (x{:});
  else
    for s = 1:numel (x)
      x{s} = double (x{s}(:));
    end
    x = vertcat (x{:});
  end
end

%!test
%! % Channels of integer types given as doubles are converted by the
%! % native helper: its stored values are those of cfs_stored, for scaled
%! % values at halves, past the ends of the range and infinite, a negative
%! % scale, unscaled and raw values, and sections of other lengths.
%! f = [tempname() '.cfs'];
%! x = [-2.5; -1.5; -0.5; 0.5; 1.5; 2.5; 1e6; -1e6; Inf; -Inf; -0.4; 3.4999999999999996; 32767.5; -32768.5];
%! cases = {
%!   % type, yScale, yOffset, raw
%!   2, 0.5, 0.25, false
%!   2, -3, 7, false
%!   2, 1, 0, false
%!   3, 2, -1, false
%!   4, 1e-3, 0, false
%!   2, 1, 0, true
%!   3, 1, 0, true
%!   4, 1, 0, true
%! };
%! unwind_protect
%!   for i = 1:rows (cases)
%!     [type, a, b, raw] = cases{i, :};
%!     t = cfs_types (type);
%!     d.channels = struct ('name', {'a', 'b'}, 'yUnits', '', 'xUnits', 's', 'dataType', type);
%!     parts = {x, repmat(x, 3000, 1) * 7; flipud(x), 2 ^ 40};
%!     given = struct ('yScale', {a, a}, 'yOffset', {b, b});
%!     d.sections = struct ('data', {parts(1, :), parts(2, :)}, 'channels', {given, given});
%!     d.raw = raw;
%!     plan = cfs_write_plan (d, 1e-4, f);
%!     h = tolvexan ('cfsCreateCFSFile', f, '', 1024, 2, 1, 0);
%!     for k = 0:1
%!       tolvexan ('cfsSetFileChan', h, k, 'c', '', 's', type, 0, t.size, 0);
%!     end
%!     cfs_write_sections (h, plan, f);
%!     assert (tolvexan ('cfsCloseFile', h) == 0);
%!     h = tolvexan ('cfsOpenFile', f, 0, 0);
%!     for s = 1:2
%!       for k = 1:2
%!         v = parts{s, k};
%!         got = tolvexan ('cfsGetChanData', h, k - 1, s, 0, numel (v), type);
%!         want = cfs_stored (v, t, plan.sections.yScale(k, s), plan.sections.yOffset(k, s), ...
%!                            raw, true, [k - 1, s], f);
%!         assert (isequal (double (got(:)), want(:)), sprintf ('case %d, section %d, channel %d', i, s, k));
%!       end
%!     end
%!     assert (tolvexan ('cfsCloseFile', h) == 0);
%!   end
%! unwind_protect_cleanup
%!   if (exist (f, 'file'))
%!     delete (f);
%!   end
%! end_unwind_protect

%!test
%! % A NaN in an integer channel given as doubles is refused for the first
%! % section that holds one, there for its first channel, before anything
%! % is written.
%! f = [tempname() '.cfs'];
%! d.channels = struct ('name', {'a', 'b', 'c'}, 'yUnits', '', 'xUnits', 's', 'dataType', {2, 6, 2});
%! cases = {
%!   {[1; 2], [NaN; 1], [3; 4]; [5; NaN], [1; 2], [NaN; 1]},  'channel 0 of data section 2'
%!   {[1; 2], [1; 1], [NaN; 4]; [NaN; 6], [1; 2], [7; 1]},    'channel 2 of data section 1'
%!   {[NaN; 2], [1; 1], [NaN; 4]; [5; 6], [1; 2], [7; 1]},    'channel 0 of data section 1'
%! };
%! unwind_protect
%!   for i = 1:rows (cases)
%!     parts = cases{i, 1};
%!     d.sections = struct ('data', {parts(1, :), parts(2, :)});
%!     plan = cfs_write_plan (d, 1, f);
%!     h = tolvexan ('cfsCreateCFSFile', f, '', 1024, 3, 1, 0);
%!     for k = 0:2
%!       tolvexan ('cfsSetFileChan', h, k, 'c', '', 's', d.channels(k + 1).dataType, 0, ...
%!                 cfs_types (d.channels(k + 1).dataType).size, 0);
%!     end
%!     try
%!       cfs_write_sections (h, plan, f);
%!       err = [];
%!     catch err
%!     end
%!     [~, ~, ~, sections] = tolvexan ('cfsGetFileInfo', h);
%!     assert (tolvexan ('cfsCloseFile', h) == 0);
%!     assert (! isempty (err) && strcmp (err.identifier, 'tolvexan:badData'), sprintf ('case %d', i));
%!     assert (! isempty (strfind (err.message, [cases{i, 2} ' holds NaN, which int16 storage'])), err.message);
%!     assert (sections == 0, sprintf ('case %d: %d sections written', i, sections));
%!   end
%! unwind_protect_cleanup
%!   if (exist (f, 'file'))
%!     delete (f);
%!   end
%! end_unwind_protect
