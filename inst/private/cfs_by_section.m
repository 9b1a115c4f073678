function c = cfs_by_section (m)
  % c = cfs_by_section (m)
  %
  % The columns of m (a cell or struct array of a row per channel and a
  % column per section) as a 1 x ns cell, one row of the channels' entries
  % per section: c{s} is m(:, s)'. Made without a step per section, which
  % a file of many sections would pay thousands of times.
  %
  % Example:
  %   c = cfs_by_section ({1, 2; 3, 4});   % {{1, 3}, {2, 4}}
  [nk, ns] = size (m);
  if (ns == 0)
    c = cell (1, 0);
  elseif (nk == 0)
    c = cell (1, ns);
    c(:) = {m(1:0, 1)'};
  elseif (nk == 1)
    c = num2cell (m);
  else
    % Cut from the columns laid end to end: no transpose, which for a
    % struct array costs as much again. (The widths by ones, not repmat,
    % which costs more than a small cut.)
    c = mat2cell (reshape (m, 1, nk * ns), 1, nk * ones (1, ns));
  end
end

%!test
%! assert (isequal (cfs_by_section ({1, 2; 3, 4}), {{1, 3}, {2, 4}}));
%! assert (isequal (cfs_by_section ({1, 2, 3}), {{1}, {2}, {3}}));
%! c = cfs_by_section (cell (0, 3));
%! assert (isequal (size (c), [1 3]) && all (cellfun (@(x) isequal (size (x), [1 0]), c)));
%! assert (isequal (size (cfs_by_section (cell (2, 0))), [1 0]));
%! s = struct ('p', {1, 2; 3, 4});
%! c = cfs_by_section (s);
%! assert (isequal ([c{2}.p], [2 4]) && isequal (size (c{2}), [1 2]));
