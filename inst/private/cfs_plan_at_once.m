function sections = cfs_plan_at_once (D, a, b, ends, xStep, sizes, spacing)
  % sections = cfs_plan_at_once (D, a, b, ends, xStep, sizes, spacing)
  %
  % The table of planned sections (plan.sections, as cfs_write_plan plans
  % them one by one) of sections that hold only their data, D: a cell of
  % one non-empty vector of doubles for each channel (a row) in each
  % section (a column), every channel taking its scale from its data. a,
  % b: the scales and offsets chosen, a row per channel and a column per
  % section; ends: the [smallest largest] row of each vector, in the order
  % of D(:); xStep: the x step of each channel; sizes, spacing: each
  % channel's element size and spacing. The channels lie one after another
  % in each section. Made for the whole file at once, without a step per
  % section. [] where a section would be refused (a scale that is not
  % finite or 0, more than 2^31 - 1 bytes), for the planning section by
  % section to name it.
  %
  % Example:
  %   s = cfs_plan_at_once ({[1; 2]}, 1, 0, [1 2], 1, 2, 2);
  %   s.points   % 2
  [nch, ns] = size (D);
  sections = [];
  if (~ all (isfinite (a(:)) & a(:) ~= 0 & isfinite (b(:))))
    return;
  end
  P = reshape (cellfun ('prodofsize', D), nch, ns);
  E = (P - 1) .* spacing(:) + sizes(:);
  S = [zeros(1, ns); cumsum(E(1:end - 1, :), 1)];
  if (any (S(end, :) + E(end, :) > 2^31 - 1))
    return;
  end
  sections = struct ('flags', zeros (1, ns), 'bytes', zeros (1, ns), 'vars', {cell(0, ns)}, ...
                     'data', {D}, 'lowest', reshape (ends(:, 1), nch, ns), ...
                     'highest', reshape (ends(:, 2), nch, ns), 'yScale', a, 'yOffset', b, ...
                     'xScale', repmat (xStep(:), 1, ns), 'xOffset', zeros (nch, ns), ...
                     'startOffset', S, 'points', P);
end

%!test
%! % Two sections of two channels, int16 (2 bytes) at spacing 2: each
%! % section's rows as the planning one by one makes them.
%! secs = struct ('data', {{[1; 2; 3], [4; 5]}, {[6; 7], 8}});
%! a = [1 2; 3 4];
%! b = [0 1; 0 2];
%! ends = [1 3; 4 5; 6 7; 8 8];
%! s = cfs_plan_at_once (reshape ([secs.data], 2, 2), a, b, ends, [0.5 0.25], [2 2], [2 2]);
%! assert (isequal ([s.flags; s.bytes], [0 0; 0 0]) && isequal (size (s.vars), [0 2]));
%! assert (isequal (s.data(:, 2)', {[6; 7], 8}) && isequal ([s.lowest(:, 2), s.highest(:, 2)], [6 7; 8 8]));
%! assert (isequal ([s.yScale(:, 2), s.yOffset(:, 2)], [2 1; 4 2]) && isequal (s.xScale(:, 2), [0.5; 0.25]));
%! assert (isequal (s.startOffset(:, 2), [0; 4]) && isequal (s.points(:, 2), [2; 1]) && isequal (s.xOffset, zeros (2)));
%! assert (isequal (s.startOffset(:, 1), [0; 6]));
%!test
%! % Refused sections are left to the planning one by one.
%! D = {[1; 2]};
%! assert (isempty (cfs_plan_at_once (D, 0, 0, [1 2], 1, 2, 2)));
%! assert (isempty (cfs_plan_at_once (D, 1, NaN, [1 2], 1, 2, 2)));
%! assert (isempty (cfs_plan_at_once (D, 1, 0, [1 2], 1, 2, 2^31)));
%!test
%! % The same plan as section by section (which a flags field forces),
%! % for sections of different lengths and channels of one integer type.
%! d.channels = struct ('name', {'a', 'b'}, 'yUnits', '', 'xUnits', 's', 'dataType', 3);
%! d.sections = struct ('data', {{(1:5)', [2; -1]}, {[0; 0; 1], (1:7)' / 3}, {-2, 1e3}});
%! fast = cfs_write_plan (d, 1e-4, 'x.cfs');
%! [d.sections.flags] = deal ([]);
%! slow = cfs_write_plan (d, 1e-4, 'x.cfs');
%! assert (isequal (fast, slow));
