function cfs_write_channel (h, offset, t, x, a, b, raw, extremes, what, file)
  % Writes the elements of one channel, one after another, into the data
  % section being assembled of file h, from byte `offset`: x physical
  % values under scale a and offset b (raw: stored values) of type t.
  % extremes: [smallest largest] of x's finite values when known, else [].
  % Double and single data without a scale go to the module as they are.
  % Everything else is converted in blocks that stay in the cache, so that
  % no copy of the whole channel is made and each pass over a block is
  % cheap: the module's own conversion of integer codes truncates and
  % wraps, so values are rounded and kept in range here.
  n = numel (x);
  if (n == 0)
    return;
  end
  if (~ t.integer && (raw || (a == 1 && b == 0)) && isa (x, 'double'))
    cfs_put (h, offset, t.code, reshape (x, 1, n), what, file);
    return;
  end
  scaled = ~ raw && (a ~= 1 || b ~= 0);
  % Whether any value can fall outside the type's range: known from the
  % extremes, since the scaling below is monotonic, or looked for in each
  % block.
  check = true;
  if (t.integer && ~ isempty (extremes))
    ends = extremes;
    if (scaled)
      ends = (ends - b) / a;
    end
    check = ~ (round (min (ends)) >= t.lo && round (max (ends)) <= t.hi);
  end
  block = 131072;
  for i = 1:block:n
    e = min (i + block - 1, n);
    y = cfs_stored (double (x(i:e)), t, a, b, raw, check, what, file);
    cfs_put (h, offset + (i - 1) * t.size, t.code, reshape (y, 1, []), what, file);
  end
end
