function secs = cfs_read_sections (h, sections, chans, types, sizes)
  % The descriptions of data sections `sections` (from 1) and of channels
  % `chans` (from 0) in each, with the section variables of `types` and
  % `sizes`. This loop is where a file of many sections spends its time,
  % so it makes only the module's calls and fills arrays; the structs are
  % made after it.
  ns = numel (sections);
  nk = numel (chans);
  nv = numel (types);
  flags = zeros (1, ns);
  bytes = zeros (1, ns);
  vars = cell (1, ns);
  so = zeros (nk, ns); pts = so; ys = so; yo = so; xs = so; xo = so;
  for i = 1:ns
    s = sections(i);
    flags(i) = tolvexan ('cfsDSFlags', h, s, 0);
    bytes(i) = tolvexan ('cfsGetDSSize', h, s);
    values = cell (1, nv);
    for v = 1:nv
      values{v} = cfs_var_value (h, v - 1, 1, s, types(v), sizes(v));
    end
    vars{i} = values;
    for k = 1:nk
      [so(k, i), pts(k, i), ys(k, i), yo(k, i), xs(k, i), xo(k, i)] = ...
        tolvexan ('cfsGetDSChan', h, chans(k), s);
    end
  end
  chan = cell (1, ns);
  for i = 1:ns
    chan{i} = struct ('points', num2cell (pts(:, i)'), 'yScale', num2cell (ys(:, i)'), ...
                      'yOffset', num2cell (yo(:, i)'), 'xScale', num2cell (xs(:, i)'), ...
                      'xOffset', num2cell (xo(:, i)'), 'startOffset', num2cell (so(:, i)'));
  end
  set = bitand (repmat (flags(:), 1, 16), repmat (2 .^ (0:15), ns, 1)) ~= 0;
  numbers = cell (1, ns);
  for i = 1:ns
    numbers{i} = find (set(i, :)) - 1;
  end
  secs = struct ('number', num2cell (sections), 'flags', num2cell (flags), ...
                 'flagNumbers', numbers, 'bytes', num2cell (bytes), 'vars', vars, ...
                 'channels', chan);
end
