function [kinds, which] = cfs_distinct_rows (x)
  % [kinds, which] = cfs_distinct_rows (x)
  %
  % The different rows of x, as unique (x, 'rows') gives them: kinds(which,
  % :) is x. Most files describe every section alike, so a matrix of rows
  % that are all the same is answered without sorting it.
  %
  % Example:
  %   [kinds, which] = cfs_distinct_rows ([1 2; 3 4; 1 2]);   % [1 2; 3 4], [1; 2; 1]
  n = rows (x);
  if (n > 0 && all (all (x == x(1, :))))
    kinds = x(1, :);
    which = ones (n, 1);
  else
    [kinds, ~, which] = unique (x, 'rows');
  end
end

%!test
%! cases = {
%!   [1 2; 3 4; 1 2]
%!   [5 6; 5 6; 5 6]
%!   [7; 7]
%!   [NaN 1; NaN 1]
%!   [1 -0; 1 0]
%!   zeros(0, 3)
%! };
%! for i = 1:numel (cases)
%!   x = cases{i};
%!   [kinds, which] = cfs_distinct_rows (x);
%!   [k0, ~, w0] = unique (x, 'rows');
%!   assert (isequaln (kinds, k0) && isequal (which(:), w0(:)), sprintf ('case %d', i));
%!   if (rows (x) > 0)
%!     assert (isequaln (kinds(which, :), x), sprintf ('case %d: rows', i));
%!   end
%! end
