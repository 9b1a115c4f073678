function [first, count] = cfs_span (range, xOffset, xScale, points)
  % The elements i (from 0) of a channel of `points` elements whose x value
  % xOffset + i * xScale lies in [range(1), range(2)]: the first of them and
  % how many. An empty range ([]) means all elements.
  if (isempty (range))
    first = 0;
    count = points;
    return;
  end
  x0 = range(1);
  x1 = range(2);
  at = @(i) xOffset + i * xScale;
  inside = @(i) i >= 0 && i < points && at (i) >= x0 && at (i) <= x1;
  if (xScale > 0)
    i0 = ceil ((x0 - xOffset) / xScale);
    i1 = floor ((x1 - xOffset) / xScale);
  elseif (xScale < 0)
    i0 = ceil ((x1 - xOffset) / xScale);
    i1 = floor ((x0 - xOffset) / xScale);
  elseif (xOffset >= x0 && xOffset <= x1)
    i0 = 0;
    i1 = points - 1;
  else
    i0 = 0;
    i1 = -1;
  end
  i0 = min (max (i0, 0), points);
  i1 = max (min (i1, points - 1), -1);
  % The division can land one element off; the stored x values decide.
  if (xScale ~= 0 && i0 <= i1)
    if (inside (i0 - 1))
      i0 = i0 - 1;
    elseif (~ inside (i0))
      i0 = i0 + 1;
    end
    if (inside (i1 + 1))
      i1 = i1 + 1;
    elseif (i1 >= i0 && ~ inside (i1))
      i1 = i1 - 1;
    end
  end
  first = i0;
  count = max (i1 - i0 + 1, 0);
end
