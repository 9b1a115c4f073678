function y = cfs_stored (y, t, a, b, raw, check, what, file)
  % The stored values of physical values y (a block of a channel) under
  % scale a and offset b, as the doubles that the module converts exactly:
  % for integer type t rounded to nearest and saturated to its range, for
  % single and double the value that reads back as y wherever one exists.
  % raw: y already holds stored values. check: false when y is known to
  % stay inside an integer type's range once scaled, so that no block is
  % searched for values outside it. A NaN, which integer storage cannot
  % keep, is an error naming the channel and section what ([channel,
  % section]) of file.
  if (~ isa (y, 'double'))
    y = double (y);
  end
  scaled = ~ raw && any (a(:) ~= 1 | b(:) ~= 0);
  if (t.integer)
    % For integer types a and b may also hold one value for each of y's.
    if (scaled)
      if (numel (y) > 4096 && isscalar (a) && isscalar (b) && exist ('OCTAVE_VERSION', 'builtin') ~= 0)
        % In place, where (y - b) / a would make two more blocks. Written
        % for eval, so that MATLAB, which has no such operators, still
        % parses the file; a short block is not worth the parse.
        eval ('y -= b; y /= a;');
      else
        y = (y - b) ./ a;
      end
    end
    if (isnan (sum (y(:))) && any (isnan (y(:))))
      cfs_fail ('badData', 'write', file, ...
                sprintf ('channel %d of data section %d holds NaN, which %s storage cannot hold', ...
                         what(1), what(2), t.class));
    end
    if (check && (max (y(:)) > t.hi || min (y(:)) < t.lo))
      y = min (max (y, t.lo), t.hi);
    end
    y = round (y);
  elseif (scaled)
    x = y;
    y = (y - b) / a;
    if (t.code == 5)
      y = double (single (y));
    end
    y = cfs_closest (y, x, a, b, t.code == 5);
  end
end
