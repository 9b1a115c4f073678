function t = cfs_time (xOffset, xScale, first, count)
  % The x values xOffset + i * xScale of elements i = first .. first +
  % count - 1, as a row. From the first element on it is a range, which
  % Octave keeps as its three numbers, however long the channel.
  if (count == 0)
    t = zeros (1, 0);
  elseif (first == 0 && count > 1 && xScale ~= 0 && isfinite (xScale) && isfinite (xOffset))
    t = xOffset : xScale : xOffset + (count - 1) * xScale;
    if (numel (t) ~= count)
      t = xOffset + (0:count - 1) * xScale;
    end
  else
    t = xOffset + (first:first + count - 1) * xScale;
  end
end
