function [first, count] = cfs_span (range, xOffset, xScale, points)
  % The elements i (from 0) of a channel of `points` elements whose x value
  % lies in [range(1), range(2)]: the first of them and how many. An empty
  % range ([]) means all elements.
  %
  % Element i's x value is xOffset + i * xScale, with the offset and step
  % as the file keeps them, single-precision numbers: a step of 1/20000
  % is kept as 4.99999987e-05, and element 200 lies at 0.0099999997, not
  % 0.01. An element belongs to the window when its x value is within
  % that precision of it: a millionth of a step, and 2^-24 of |xOffset|
  % and of i * |xScale| (the rounding of each to a single), at most a
  % quarter of a step.
  if (isempty (range))
    first = 0;
    count = points;
    return;
  end
  x0 = range(1);
  x1 = range(2);
  at = @(i) xOffset + i * xScale;
  slack = @(i) min (1e-6 * abs (xScale) + 2^-24 * (abs (xOffset) + i * abs (xScale)), ...
                    abs (xScale) / 4);
  inside = @(i) i >= 0 && i < points && at (i) >= x0 - slack (i) && at (i) <= x1 + slack (i);
  if (~ (isfinite (xOffset) && isfinite (xScale)) || points <= 0 || x0 > x1)
    first = 0;
    count = 0;
    return;
  end
  if (xScale > 0)
    i0 = ceil ((x0 - xOffset) / xScale);
    i1 = floor ((x1 - xOffset) / xScale);
  elseif (xScale < 0)
    i0 = ceil ((x1 - xOffset) / xScale);
    i1 = floor ((x0 - xOffset) / xScale);
  elseif (inside (0))
    i0 = 0;
    i1 = points - 1;
  else
    i0 = 0;
    i1 = -1;
  end
  i0 = min (max (i0, 0), points);
  i1 = max (min (i1, points - 1), -1);
  % The division can land an element or two off, and the window's
  % tolerance can take in one more at each end; the x values decide.
  if (xScale ~= 0)
    for k = 1:3
      if (inside (i0 - 1))
        i0 = i0 - 1;
      elseif (i0 <= i1 && ~ inside (i0))
        i0 = i0 + 1;
      end
      if (inside (i1 + 1))
        i1 = i1 + 1;
      elseif (i1 >= i0 && ~ inside (i1))
        i1 = i1 - 1;
      end
    end
  end
  first = i0;
  count = max (i1 - i0 + 1, 0);
end
