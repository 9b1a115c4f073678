function cfs_write_channel (h, offset, t, x, a, b, points, raw, extremes, what, file)
  % Writes the elements of channels that lie one after another, all of
  % type t, into the data section being assembled of file h, from byte
  % `offset`: x holds their physical values (raw: stored values), one
  % channel or a matrix of doubles with one channel in each column, under
  % scale a(k) and offset b(k) for the k-th; points(k) of them.
  % extremes: one row [smallest largest] of each channel's finite values
  % when all are known, else []. what: [channel, section] of the first,
  % for errors. Double and single data without a scale go to the module
  % as they are. Everything else is converted in blocks that stay in the
  % cache, so that no copy of the whole data is made and each pass over a
  % block is cheap: the module's own conversion of integer codes truncates
  % and wraps, so values are rounded and kept in range here.
  n = numel (x);
  if (n == 0)
    return;
  end
  unscaled = raw || all (a == 1 & b == 0);
  if (~ t.integer && unscaled && isa (x, 'double'))
    cfs_put (h, offset, t.code, reshape (x, 1, n), what, file);
    return;
  end
  % Whether any value can fall outside the type's range: known from the
  % extremes, since the scaling below is monotonic, or looked for in each
  % block.
  check = true;
  if (t.integer && ~ isempty (extremes))
    ends = extremes;
    if (~ unscaled)
      ends = [(ends(:, 1) - b(:)) ./ a(:), (ends(:, 2) - b(:)) ./ a(:)];
    end
    check = ~ (all (round (min (ends, [], 2)) >= t.lo) && all (round (max (ends, [], 2)) <= t.hi));
  end
  if (numel (a) > 1)
    % Channels of one length, one in each column of x, in a single block.
    y = cfs_stored (x, t, a, b, raw, check, what, file);
    cfs_put (h, offset, t.code, reshape (y, 1, []), what, file);
    return;
  end
  block = 131072;
  for i = 1:block:n
    e = min (i + block - 1, n);
    y = cfs_stored (double (x(i:e)), t, a, b, raw, check, what, file);
    cfs_put (h, offset + (i - 1) * t.size, t.code, reshape (y, 1, []), what, file);
  end
end
