function cfs_write_channel (h, offset, t, x, a, b, raw, what, file)
  % Writes the elements of one channel, one after another, into the data
  % section being assembled of file h, from byte `offset`: x physical
  % values under scale a and offset b (raw: stored values) of type t.
  % Converted in blocks that stay in the cache, so that no copy of the
  % whole channel is made; double and single data without scale go to
  % the module as they are.
  n = numel (x);
  if (n == 0)
    return;
  end
  if (~ t.integer && (raw || (a == 1 && b == 0)) && isa (x, 'double'))
    put (h, offset, t.code, reshape (x, 1, n), what, file);
    return;
  end
  block = 65536;
  for i = 1:block:n
    e = min (i + block - 1, n);
    [y, nan] = cfs_stored (x(i:e), t, a, b, raw);
    if (nan)
      cfs_fail ('badData', 'write', file, sprintf ('%s holds NaN, which %s storage cannot hold', ...
                                                   what, t.class));
    end
    put (h, offset + (i - 1) * t.size, t.code, reshape (y, 1, []), what, file);
  end
end

function put (h, offset, code, y, what, file)
  r = tolvexan ('cfsWriteData', h, 0, offset, code, y);
  if (r < 0)
    cfs_fail ('write', sprintf ('write %s into', what), file, r);
  end
end
