% cfsplot draws headless with the gnuplot toolkit: one axes per channel,
% its line holding the section's time and samples, names and units on the
% axes; a PNG comes out of print with gnuplot's own PNG terminal.

%!test
%! graphics_toolkit ('gnuplot');
%! fx = e2e_fixture ();
%! f = [tempname() '.cfs'];
%! png = [tempname() '.png'];
%! fig = figure ('visible', 'off');
%! unwind_protect
%!   e2e_write (f, fx);
%!   d = cfsread (f);
%!   cases = {
%!     {f},                           1, [0 1 2]
%!     {f, 3, [2 0]},                 3, [2 0]
%!     {f, 2, {'Counter'}},           2, 1
%!     {d, 2, 'Temperature'},         2, 2
%!     {cfsread(f, 'channels', [2 1]), 3, 1}, 3, 1
%!   };
%!   for i = 1:rows (cases)
%!     [args, s, chans] = cases{i, :};
%!     label = sprintf ('case %d', i);
%!     h = cfsplot (args{:});
%!     assert (isequal (size (h), [1 numel(chans)]) && all (isaxes (h)), label);
%!     for k = 1:numel (chans)
%!       c = chans(k) + 1;
%!       line = findobj (h(k), 'type', 'line');
%!       assert (numel (line) == 1, label);
%!       assert (isequal (get (line, 'xdata'), d.sections(s).time{c}), label);
%!       assert (isequal (get (line, 'ydata')(:), d.sections(s).data{c}), label);
%!       ch = d.channels(c);
%!       assert_same (get (get (h(k), 'ylabel'), 'string'), sprintf ('%s (%s)', ch.name, ch.yUnits), label);
%!       assert_same (get (get (h(k), 'xlabel'), 'string'), ch.xUnits, label);
%!     end
%!     [~, name, ext] = fileparts (f);
%!     assert_same (get (get (h(1), 'title'), 'string'), sprintf ('%s%s, data section %d', name, ext, s), label);
%!   end
%!   print (fig, png, '-dpngcairo');
%!   info = dir (png);
%!   assert (numel (info) == 1 && info.bytes > 1000, 'no PNG');
%!   for bad = {{f, 4}, {d, 7}, {d, 1, 5}, {f, 1, 'Pressure'}}
%!     err = [];
%!     try
%!       cfsplot (bad{1}{:});
%!     catch err
%!     end
%!     assert (! isempty (err) && strncmp (err.identifier, 'tolvexan:no', 11));
%!   end
%!   % A struct without what cfsread gives (here the section numbers, the
%!   % times or the file's name) is refused as such.
%!   nonumber = d;
%!   nonumber.sections = rmfield (d.sections, 'number');
%!   for bad = {nonumber, rmfield(d, 'file'), setfield(d, 'sections', rmfield (d.sections, 'time')), 42}
%!     err = [];
%!     try
%!       cfsplot (bad{1});
%!     catch err
%!     end
%!     assert (! isempty (err) && strcmp (err.identifier, 'tolvexan:badArgument'));
%!   end
%! unwind_protect_cleanup
%!   close (fig);
%!   delete (f);
%!   if (exist (png, 'file'))
%!     delete (png);
%!   end
%! end_unwind_protect

%!test
%! % Four channels of one x unit at the default figure size: the figure is
%! % made tall enough for them, the axes and what they draw around them
%! % (their tight insets: tick labels, x label, title) stay inside the
%! % figure and apart, each y label within its axes' height, the x label
%! % and x tick labels under the bottom axes only, and every x axis spans
%! % the data, from its first x value to its last.
%! graphics_toolkit ('gnuplot');
%! f = [tempname() '.cfs'];
%! png = [tempname() '.png'];
%! fig = figure ('visible', 'off');
%! unwind_protect
%!   t = (0:1029)' / 2e4;
%!   cfswrite (f, {[sin(2*pi*50*t), 100 * cos(2*pi*50*t), t, -1e4 * t]}, 'interval', 5e-5, ...
%!             'names', {'Voltage', 'Current', 'Ramp', 'Temperature inside'}, ...
%!             'yUnits', {'mV', 'pA', 's', 'degC'});
%!   h = cfsplot (f);
%!   assert (numel (h) == 4);
%!   x = cfsread (f).sections(1).time{1};
%!   where = get (fig, 'position');
%!   assert (where(4) >= 4 * 110, 'figure not sized for 4 channels');
%!   box = zeros (4, 4);
%!   for k = 1:4
%!     p = get (h(k), 'position');
%!     ti = get (h(k), 'tightinset');
%!     box(k, :) = [p(1) - ti(1), p(2) - ti(2), p(1) + p(3) + ti(3), p(2) + p(4) + ti(4)];
%!     label = get (h(k), 'ylabel');
%!     set (label, 'units', 'normalized');
%!     e = get (label, 'extent');
%!     assert (e(2) >= 0 && e(2) + e(4) <= 1, sprintf ('y label %d passes its axes', k));
%!     assert (p(1) + e(1) * p(3) >= 0, sprintf ('y label %d leaves the figure', k));
%!     assert_same (get (h(k), 'xlim'), [x(1), x(end)], sprintf ('x axis %d', k));
%!     assert (isempty (get (get (h(k), 'xlabel'), 'string')) == (k < 4), sprintf ('x label %d', k));
%!     assert (isempty (get (h(k), 'xticklabel')) == (k < 4), sprintf ('x tick labels %d', k));
%!   end
%!   assert (all (box(:, 1:2)(:) >= 0) && all (box(:, 3:4)(:) <= 1), 'outside the figure');
%!   for k = 1:3
%!     assert (box(k, 2) >= box(k + 1, 4), sprintf ('axes %d and %d overlap', k, k + 1));
%!   end
%!   % The help's headless recipe makes a PNG of the figure's size.
%!   print (fig, png, '-dpngcairo');
%!   info = dir (png);
%!   assert (numel (info) == 1 && info.bytes > 1000, 'no PNG');
%! unwind_protect_cleanup
%!   close (fig);
%!   delete (f);
%!   if (exist (png, 'file'))
%!     delete (png);
%!   end
%! end_unwind_protect
