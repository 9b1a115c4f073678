function c = cfs_each (x)
  % c = cfs_each (x)
  %
  % num2cell (x) of a double row x: c{i} is x(i). A row whose entries are
  % all the same, bit for bit (as the flags or the sizes of most files'
  % sections), puts that one value into every entry, which costs a third
  % of making a scalar for each.
  %
  % Example:
  %   c = cfs_each ([200 200 200]);   % {200, 200, 200}
  n = numel (x);
  if (n > 1 && all (typecast (x, 'uint64') == typecast (x(1), 'uint64')))
    c = cell (1, n);
    c(:) = {x(1)};
  else
    c = num2cell (x);
  end
end

%!test
%! % As num2cell, in class, size, value and bits, whatever the row holds.
%! cases = {[200 200 200], [1 2 1], 7, zeros(1, 0), [0 -0 0], [NaN NaN], [-0 -0]};
%! for i = 1:numel (cases)
%!   x = cases{i};
%!   c = cfs_each (x);
%!   want = num2cell (x);
%!   assert (isequal (size (c), size (want)) && iscell (c), sprintf ('case %d: size', i));
%!   for j = 1:numel (x)
%!     assert (strcmp (class (c{j}), 'double') && isscalar (c{j}), sprintf ('case %d: class', i));
%!     assert (typecast (c{j}, 'uint64') == typecast (x(j), 'uint64'), sprintf ('case %d: bits', i));
%!   end
%! end
