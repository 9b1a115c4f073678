function cfs_write_sections (h, plan, file)
  % Writes the planned data sections into file h: the stored values of
  % each channel are made here for all sections at once, by cfs_stored, in
  % blocks that keep its temporaries small, and the native helper then
  % assembles, describes and appends every section in one call.
  nch = numel (plan.channels);
  ns = numel (plan.sections);
  types = cell (1, nch);
  for k = 1:nch
    types{k} = cfs_types (plan.channels(k).dataType);
  end
  if (ns > 0)
    chans = [plan.sections.chan];
    P = reshape ([chans.points], nch, ns);
    field = @(name) reshape ([chans.(name)], nch, ns);
    S = field ('startOffset');
    A = field ('yScale');
    B = field ('yOffset');
    XS = field ('xScale');
    XO = field ('xOffset');
    D = reshape ([chans.data], nch, ns);
  else
    [P, S, A, B, XS, XO] = deal (zeros (nch, 0));
    D = cell (nch, 0);
  end

  % Where the planning found each section's smallest and largest value,
  % whether any stored value can pass the type's range is known without a
  % search.
  if (ns > 0)
    ends = reshape ([chans.extremes], nch, ns);
  end
  check = true (1, nch);
  for k = 1:nch
    if (types{k}.integer && ns > 0 && ~ any (cellfun ('isempty', ends(k, :))))
      m = vertcat (ends{k, :});
      if (~ plan.raw)
        m = [(m(:, 1) - B(k, :)') ./ A(k, :)', (m(:, 2) - B(k, :)') ./ A(k, :)'];
      end
      check(k) = ~ (all (round (min (m, [], 2)) >= types{k}.lo) ...
                    && all (round (max (m, [], 2)) <= types{k}.hi));
    end
  end
  clear ends chans;

  % The stored values of each channel in every section, one after another,
  % made a run of sections at a time: runs that stay in the cache keep the
  % joined vectors and cfs_stored's temporaries small. A NaN, which integer
  % storage cannot keep, is refused for the first section that holds one,
  % and there for its first channel; the runs go in the sections' order,
  % so it is found in the first run that holds one.
  stored = cell (1, nch);
  done = zeros (1, nch);
  for k = 1:nch
    stored{k} = zeros (sum (P(k, :)), 1, types{k}.class);
  end
  block = 131072;
  run = ceil (cumsum (sum (P, 1)) / block);
  first = [1, find(diff (run)) + 1];
  last = [first(2:end) - 1, ns];
  if (ns == 0)
    first = [];
  end
  for j = 1:numel (first)
    r = first(j):last(j);
    X = cell (1, nch);
    bad = inf (1, nch);
    for k = 1:nch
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
    for k = 1:nch
      y = stored_values (X{k}, D(k, r), P(k, r), types{k}, A(k, r), B(k, r), plan.raw, ...
                         check(k), k - 1, r(1) - 1, file);
      stored{k}(done(k) + 1:done(k) + numel (y)) = y;
      done(k) = done(k) + numel (y);
      X{k} = [];
    end
  end
  clear D X x y;

  nsv = numel (plan.sectionVars);
  vars = cell (nsv, ns);
  if (nsv > 0 && ns > 0)
    vars = reshape ([plan.sections.vars], nsv, ns);
  end
  job = struct ('codes', reshape ([plan.channels.dataType], 1, []), ...
                 'spacing', reshape ([plan.channels.spacing], 1, []), ...
                 'points', P, 'starts', S, 'yScale', A, 'yOffset', B, 'xScale', XS, 'xOffset', XO, ...
                 'flags', reshape ([plan.sections.flags], 1, []), ...
                 'bytes', reshape ([plan.sections.bytes], 1, []), ...
                 'data', {stored}, 'vars', {vars}, ...
                 'varTypes', reshape ([plan.sectionVars.type], 1, []), ...
                 'varSizes', reshape ([plan.sectionVars.size], 1, []));
  clear stored;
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
