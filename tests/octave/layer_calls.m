function st = layer_calls (seed, budget, seconds, dir)
  % Random calls of the five functions of the user layer (cfsinfo,
  % cfsread, cfswrite, cfsdisp, cfsplot) with hostile arguments: good
  % files and structs with one part changed to a value of another kind,
  % shape or range, odd file names, options and counts of inputs and
  % outputs. Every error must carry a tolvexan: identifier; a failed
  % cfswrite must leave its target as it was and no temporary beside it.
  %
  % Stops after `budget` calls or `seconds` seconds. Returns calls, errors
  % (the calls that raised one), foreign (errors without the identifier)
  % and broken (failed writes that changed their target or left a
  % temporary), the last two as cells of texts naming the call.
  rand ('twister', seed);
  randn ('state', seed);
  good = fullfile (dir, 'good.cfs');
  target = fullfile (dir, 'target.cfs');
  t = (0:49)' / 1e3;
  base.comment = 'layer calls';
  base.channels = struct ('name', {'v', 'i'}, 'yUnits', {'mV', 'pA'}, 'xUnits', 's', ...
                          'dataType', {2, 5});
  base.fileVars = struct ('description', {'n', 'label'}, 'units', '', 'type', {4, 7}, ...
                          'value', {7, 'text'});
  base.sectionVars = struct ('description', {'gain'}, 'units', 'x', 'type', 5);
  for s = 1:2
    base.sections(s).data = {sin(t * s), t(1:10 * s)};
    base.sections(s).vars = {s};
  end
  cfswrite (good, base);
  cfswrite (target, base);
  d0 = cfsread (good);
  graphics_toolkit ('gnuplot');
  fig = figure ('visible', 'off');
  closer = onCleanup (@() close (fig));
  S.calls = 0;
  S.errors = 0;
  S.foreign = {};
  S.broken = {};
  S.succeeded = struct ('cfsinfo', 0, 'cfsread', 0, 'cfswrite', 0, 'cfsdisp', 0, 'cfsplot', 0);
  S.identifiers = {};
  deadline = time () + seconds;
  while (S.calls < budget && time () < deadline)
    S.calls += 1;
    fn = pick ({'cfsinfo', 'cfsread', 'cfsread', 'cfswrite', 'cfswrite', 'cfswrite', 'cfsdisp', 'cfsplot'});
    args = arguments_for (fn, good, target, dir, d0, t);
    nout = pick ([0 0 0 1 1 1 1 2]);
    if (strcmp (fn, 'cfswrite'))
      nout = pick ([0 0 0 0 0 0 1]);
    elseif (strcmp (fn, 'cfsdisp'))
      nout = pick ([0 0 0 0 0 0 1]);
    end
    before = bytes_of (target);
    err = [];
    try
      outs = cell (1, nout);
      if (strcmp (fn, 'cfsdisp'))
        evalc ('[outs{:}] = feval (fn, args{:});');
      else
        [outs{:}] = feval (fn, args{:});
      end
    catch err
    end
    shown = sprintf ('%s(%s) with %d outputs', fn, strjoin (cellfun (@shown_arg, args, 'UniformOutput', false), ', '), nout);
    if (isempty (err))
      S.succeeded.(fn) += 1;
    else
      S.errors += 1;
      S.identifiers{end + 1} = err.identifier;
      if (~ strncmp (err.identifier, 'tolvexan:', 9))
        S.foreign{end + 1} = sprintf ('%s: [%s] %s', shown, err.identifier, err.message);
      end
      if (strcmp (fn, 'cfswrite') && ~ isempty (args) && ischar (args{1}) && strcmp (args{1}, target))
        if (~ isequal (bytes_of (target), before))
          S.broken{end + 1} = [shown ': target changed'];
        end
      end
    end
    left = [glob(fullfile (dir, '.*.part*')); glob(fullfile (dir, '.*.lock*'))];
    if (~ isempty (left))
      S.broken{end + 1} = sprintf ('%s: left %s', shown, strjoin (left', ', '));
      cellfun (@delete, left);
    end
    if (isempty (bytes_of (good)) || ~ isequal (cfsinfo (good).comment, 'layer calls'))
      cfswrite (good, base);
    end
    if (isempty (bytes_of (target)))
      cfswrite (target, base);
    end
    clf (fig);
  end
  st = S;
end

function args = arguments_for (fn, good, target, dir, d0, t)
  files = {good, good, good, good, good, good, good, good, fullfile(dir, 'missing.cfs'), fullfile(dir, 'no', 'x.cfs'), dir, ...
           repmat('a', 1, 1100), ['a' char(0) 'b'], [dir '/' char([200 255]) '.cfs'], ...
           fullfile(dir, repmat('n', 1, 1010)), 42, {good}, ['ab'; 'cd'], ''};
  switch (fn)
    case {'cfsinfo', 'cfsdisp'}
      if (rand () < 0.3 && strcmp (fn, 'cfsdisp'))
        args = {mutated(rmfield (d0, {}), t)};
      else
        args = {pick(files)};
      end
      if (rand () < 0.1)
        args{end + 1} = hostile ();
      end
      if (rand () < 0.05)
        args = {};
      end
    case 'cfsread'
      args = [{pick(files)}, options({'sections', 'channels', 'range', 'raw'})];
    case 'cfsplot'
      if (rand () < 0.5)
        src = mutated (d0, t);
      else
        src = pick (files);
      end
      args = {src, pick({1, 2, 3, [], hostile()}), pick({':', 0, [1 0], 'v', {'i'}, hostile()})};
      args = args(1:randi (3));
      if (rand () < 0.05)
        args{end + 1} = 1;
      end
    otherwise
      file = target;
      if (rand () < 0.15)
        file = pick (files);
      end
      if (rand () < 0.15)
        data = d0;
      elseif (rand () < 0.35)
        data = sweeps (t);
      else
        data = mutated (d0, t);
      end
      args = [{file, data}, options({'append', 'interval', 'names', 'yUnits', 'xUnits', 'dataType', 'comment'})];
      if (rand () < 0.03)
        args = args(1);
      end
  end
end

function opts = options (names)
  opts = {};
  for k = 1:pick ([0 0 0 1 1 2 3])
    name = pick (names);
    if (rand () < 0.08)
      name = pick ({'bogus', 42, '', upper(name)});
    end
    value = hostile ();
    if (rand () < 0.7)
      value = pick ({true, false, 1, 0, [0 0.02], [0.01 0.03], 1e-3, {'a', 'b'}, 'x', 'int16', ...
                     {'double', 5}, ':', [1 2], 0});
    end
    opts(end + 1:end + 2) = {name, value};
  end
  if (rand () < 0.05)
    opts{end + 1} = 'raw';
  end
end

function w = sweeps (t)
  w = {[sin(t), cos(t)], [t, -t]};
  switch (randi (10))
    case 1
      w{randi(2)} = hostile ();
    case 2
      w = {reshape(1:16, 4, 2, 2)};
    case 3
      w = {t, t; t, t};
    case 4
      w = {{t, t(1:5)}, {hostile(), t}};
    case 5
      w = hostile ();
      if (~ iscell (w))
        w = {w};
      end
  end
end

function d = mutated (d, t)
  % One part of d changed: a field set to a hostile value, removed, or
  % added.
  for n = 1:pick ([1 1 1 2])
    where = randi (9);
    v = hostile ();
    try
      switch (where)
        case 1
          f = pick ([fieldnames(d); {'yUnit'}]);
          if (rand () < 0.2 && isfield (d, f))
            d = rmfield (d, f);
          else
            d.(f) = v;
          end
        case 2
          k = randi (numel (d.channels));
          f = pick ([fieldnames(d.channels); {'yUnit'}]);
          d.channels(k).(f) = v;
        case 3
          s = randi (numel (d.sections));
          f = pick ([fieldnames(d.sections); {'tim'}]);
          d.sections(s).(f) = v;
        case 4
          s = randi (numel (d.sections));
          f = pick ({'yScale', 'yOffset', 'xScale', 'xOffset', 'startOffset', 'points', 'yscale'});
          k = randi (numel (d.sections(s).channels));
          d.sections(s).channels(k).(f) = v;
        case 5
          s = randi (numel (d.sections));
          d.sections(s).data{randi(2)} = pick ({v, [realmax; 1], [1e39; 1], sparse([1; 2]), ...
                                                  [1; NaN], int16([1; 2]), true(3, 1), 1:5});
        case 6
          s = randi (numel (d.sections));
          d.sections(s).time{randi(2)} = pick ({v, [0 2 3], 'abc', (0:49) / 1e3, [NaN 1]});
        case 7
          s = randi (numel (d.sections));
          d.sections(s).vars{randi(2)} = v;
        case 8
          f = pick ({'fileVars', 'sectionVars'});
          g = pick ({'description', 'units', 'type', 'size', 'value', 'valu'});
          d.(f)(1).(g) = v;
        otherwise
          d.sections = d.sections([]);
      end
    catch
      % Some changes cannot be made (a field of a non-struct): d stays.
    end
  end
end

function v = hostile ()
  pool = {[], NaN, Inf, -Inf, -1, 0, 1, 2.5, 1e40, realmax, 1+2i, 'a', '', 'int16', ...
          ['ab'; 'cd'], {}, {1}, {'a'}, struct(), struct('a', {1, 2}), @sin, true, int8(5), ...
          sparse(1), sparse([1; 2; 3]), single(3), (1:5)', rand(2, 3), reshape(1:8, 2, 2, 2), ...
          uint16(7), char([200 255]), repmat('z', 1, 80), [1 2], {2}, 2^31, -2^31 - 1, 65536, ...
          1e-45, [1 NaN], ['a' char(0)], int32(-5), cell(2, 2)};
  v = pool{randi(numel (pool))};
end

function x = pick (list)
  if (iscell (list))
    x = list{randi(numel (list))};
  else
    x = list(randi (numel (list)));
  end
end

function b = bytes_of (f)
  b = [];
  fid = fopen (f, 'r');
  if (fid >= 0)
    b = fread (fid, Inf, 'uint8=>uint8');
    fclose (fid);
  end
end

function s = shown_arg (v)
  if (ischar (v) && isrow (v))
    s = ['''' v(1:min (end, 40)) ''''];
  elseif (isnumeric (v) && isscalar (v))
    s = num2str (v);
  else
    s = sprintf ('<%s %s>', class (v), mat2str (size (v)));
  end
end
