function starts = cfs_layout (points, offsets, sizes, spacing, bytes, s, bad)
  % Where each channel's elements lie in data section s: element i of
  % channel k, of points(k), at starts(k) + i * spacing(k), its elements of
  % sizes(k) bytes. Offsets that the struct gives for every channel (the
  % cell offsets, [] where none is given) are kept, once checked against
  % the section's size and against each other; otherwise the channels
  % follow one another in order, each taking (points - 1) * spacing +
  % element size bytes.
  nch = numel (points);
  extent = (points > 0) .* ((points - 1) .* spacing + sizes);
  given = true;
  for k = 1:nch
    o = offsets{k};
    given = given && isnumeric (o) && isscalar (o) && isreal (o) && o == fix (o) && o >= 0;
  end
  if (given && nch > 0)
    starts = zeros (1, nch);
    for k = 1:nch
      starts(k) = double (offsets{k});
    end
  else
    starts = [0, cumsum(extent(1:end - 1))];
    starts = starts(1:nch);
  end
  ends = starts + extent;
  if (any (ends > 2^31 - 1))
    bad ('data section %d would pass 2^31 - 1 bytes', s);
  end
  if (bytes > 0 && any (ends > bytes))
    bad ('data section %d has %d bytes, but its channels need %d', s, bytes, max (ends));
  end
  % Two channels may share bytes only by interleaving: the same spacing,
  % and elements at different places inside it. Channels laid out here
  % one after another share none.
  if (given)
    for k = 1:nch
      for j = k + 1:nch
        if (extent(k) == 0 || extent(j) == 0 || ends(k) <= starts(j) || ends(j) <= starts(k))
          continue;
        end
        ok = spacing(k) == spacing(j);
        if (ok)
          rk = mod (starts(k), spacing(k));
          rj = mod (starts(j), spacing(k));
          ok = rk + sizes(k) <= rj || rj + sizes(j) <= rk;
          ok = ok && max (rk + sizes(k), rj + sizes(j)) <= spacing(k);
        end
        if (~ ok)
          bad ('channels %d and %d overlap in data section %d', k - 1, j - 1, s);
        end
      end
    end
  end
end
