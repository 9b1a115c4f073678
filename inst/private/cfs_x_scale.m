function [xScale, xOffset] = cfs_x_scale (t, interval, what, bad)
  % The x offset and step, as the single-precision values the file keeps,
  % of evenly spaced times t: the first time, and the step under which
  % xOffset + i * xScale gives the last time again (the nearest single to
  % the mean step, or a neighbour of it when that one misses). Every time
  % is checked against that axis: it may differ from t(1) + i * xScale
  % only by what rounding the step to a single makes of it (an ulp of the
  % step for each step from the first) and a millionth of a step. Times
  % that are not evenly spaced would be stored as an axis they are not, so
  % they are an error raised through bad, as are times that are not a
  % vector of finite real numbers.
  if (~ (isnumeric (t) && isreal (t) && ~ issparse (t) && isvector (t) && all (isfinite (t(:)))))
    bad ('the times of %s must be a vector of finite real numbers, not %s', what, cfs_shown (t));
  end
  t = double (t(:)');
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
  if (isfinite (step))
    i = 0:n - 1;
    off = abs (t - t(1) - i * step);
    tol = i * double (eps (single (step))) + 1e-6 * abs (step) + 4 * eps (max (abs (t)));
    [worst, at] = max (off - tol);
  else
    worst = 1;
    at = 2;
  end
  if (worst > 0)
    bad (['the times of %s are not evenly spaced: time %d is %.17g, but the axis of the first ' ...
          'time and the step %.9g gives %.17g'], what, at, t(at), step, t(1) + (at - 1) * step);
  end
end
