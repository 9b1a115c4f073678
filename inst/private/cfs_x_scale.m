function [xScale, xOffset] = cfs_x_scale (t, interval, what, bad)
  % The x offset and step, as the single-precision values the file keeps,
  % of evenly spaced times t: the first time, and the step under which
  % xOffset + i * xScale gives the last time again (the nearest single to
  % the mean step, or a neighbour of it when that one misses).
  t = double (t);
  n = numel (t);
  xOffset = double (single (t(1)));
  if (n == 1)
    xScale = double (single (interval));
    return;
  end
  est = single ((t(n) - t(1)) / (n - 1));
  xScale = double (est);
  for k = [0, 1, -1, 2, -2]
    c = double (est + k * eps (est));
    if (xOffset + (n - 1) * c == t(n))
      xScale = c;
      break;
    end
  end
  step = xScale;
  middle = floor ((n - 1) / 2);
  if (~ isfinite (step) || abs (xOffset + middle * step - t(middle + 1)) > 1e-6 * abs (step) * n)
    bad ('the times of %s are not evenly spaced', what);
  end
end
