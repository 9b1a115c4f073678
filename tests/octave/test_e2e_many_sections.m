% With the project's library: files of many sections through the layer's
% native helper, each channel's stored values made for the whole file at
% once (one scale a section, blocks of a long channel, sections larger than
% one image), the section limit, and the folder synced after the rename.

%!function check_stored (sections, sweeps, t)
%!  % Every value read back is the stored value that the section's scale
%!  % gives for what was written: rounded to nearest, in the range of
%!  % channel k's type, t(k, :).
%!  for s = 1:numel (sweeps)
%!    for k = 1:columns (sweeps{s})
%!      c = sections(s).channels(k);
%!      x = sweeps{s}(:, k);
%!      y = min (max (round ((x - c.yOffset) / c.yScale), t(k, 1)), t(k, 2));
%!      assert (isequal (sections(s).data{k}, y * c.yScale + c.yOffset), ...
%!              sprintf ('section %d channel %d', s, k - 1));
%!    end
%!  end
%!endfunction

%!test
%! % Sections of different lengths and scales, in int16 and uint16; 300
%! % sections of up to 5000 points are over a million values a channel,
%! % so the channel is converted in blocks with a scale for each value.
%! rand ('seed', 7);
%! f = [tempname() '.cfs'];
%! sweeps = cell (1, 300);
%! for s = 1:300
%!   n = 1 + mod (s * 37, 5000);
%!   sweeps{s} = [s * sin((1:n)' / 50), rand(n, 1) * 1000 - s];
%! end
%! cfswrite (f, sweeps, 'dataType', {'int16', 'uint16'}, 'interval', 1e-4);
%! d = cfsread (f);
%! delete (f);
%! assert_same (numel (d.sections), 300, 'sections');
%! assert_same (cellfun (@(x) numel (x), {d.sections.data}), repmat (2, 1, 300), 'channels');
%! scales = arrayfun (@(s) s.channels(1).yScale, d.sections);
%! assert (numel (unique (scales)) > 100, 'one scale for all sections');
%! for s = 1:300
%!   assert (max (abs (d.sections(s).data{1} - sweeps{s}(:, 1))) <= d.sections(s).channels(1).yScale / 2 * (1 + 1e-6), ...
%!           sprintf ('section %d, not within half a step', s));
%! end
%! check_stored (d.sections(1:20:end), sweeps(1:20:end), [-32768 32767; 0 65535]);

%!test
%! % Sections larger than one image (two channels of 400000 int16 each),
%! % and channels interleaved in a section of many (spacing 4), written
%! % and read back exactly as stored values.
%! f = [tempname() '.cfs'];
%! x = int16 (mod ((0:399999)', 65536) - 32768);
%! d.channels = struct ('name', {'a', 'b'}, 'yUnits', '', 'xUnits', 's', 'dataType', 2);
%! d.sections = struct ('data', {{x, -x}, {x(1:3), x(4:6)}}, 'flags', {1, 2});
%! d.raw = true;
%! cfswrite (f, d);
%! e = cfsread (f, 'raw', true);
%! assert (isequal (e.sections(1).data, {x, -x}) && isequal (e.sections(2).data, {x(1:3), x(4:6)}), ...
%!         'samples');
%! assert_same ([e.sections.flags], [1 2], 'flags');
%! d.channels(1).spacing = 4;
%! d.channels(2).spacing = 4;
%! d.sections = repmat (struct ('data', {{int16([1; 2; 3]), int16([4; 5; 6])}}, 'flags', 0, ...
%!                             'channels', struct ('startOffset', {0, 2})), 1, 50);
%! d.sections(50).data = {int16(7), int16([8; 9])};
%! cfswrite (f, d);
%! e = cfsread (f, 'raw', true);
%! delete (f);
%! assert (isequal ({e.sections.data}, {d.sections.data}), 'interleaved samples');
%! assert_same (e.sections(1).channels(2).startOffset, 2, 'interleaved');

%!test
%! % More than 32767 sections, also by appending, are refused before
%! % anything is written.
%! folder = tempname ();
%! mkdir (folder);
%! f = fullfile (folder, 'many.cfs');
%! err = [];
%! try
%!   cfswrite (f, repmat ({int16(1)}, 1, 32768), 'dataType', 'int16');
%! catch err
%! end
%! assert (! isempty (err), 'no error');
%! assert_same (err.identifier, 'tolvexan:badStruct', 'identifier');
%! assert (! isempty (strfind (err.message, '32767')), err.message);
%! assert (! isempty (strfind (err.message, f)), err.message);
%! assert_same (numel (dir (folder)), 2, 'a file was written');
%! cfswrite (f, {1, 2}, 'dataType', 'int16');
%! before = fileread (f);
%! d = cfsread (f);
%! d.sections = repmat (d.sections(1), 1, 32766);
%! err = [];
%! try
%!   cfswrite (f, d, 'append', true);
%! catch err
%! end
%! assert (! isempty (err) && strcmp (err.identifier, 'tolvexan:badStruct'), 'append not refused');
%! assert (! isempty (strfind (err.message, '32768')), err.message);
%! assert (isequal (fileread (f), before), 'the file changed');
%! listing = dir (folder);
%! assert_same ({listing.name}, {'.', '..', 'many.cfs'}, 'files left');
%! confirm_recursive_rmdir (false, 'local');
%! rmdir (folder, 's');

%!test
%! % The folder sync after the rename: it works on a folder that exists,
%! % and a folder that does not is an error naming the file.
%! folder = tempname ();
%! mkdir (folder);
%! cfs_native ('syncDirectory', fullfile (folder, 'x.cfs'));
%! cfs_native ('syncDirectory', 'x.cfs');
%! rmdir (folder);
%! f = fullfile (folder, 'x.cfs');
%! err = [];
%! try
%!   cfs_native ('syncDirectory', f);
%! catch err
%! end
%! assert (! isempty (err), 'no error');
%! assert_same (err.identifier, 'tolvexan:write', 'identifier');
%! assert (! isempty (strfind (err.message, ['''' f ''''])), err.message);

%!test
%! % Sections that describe their channels alike share one made struct;
%! % any difference in the bits of a field (here -0 against 0, a NaN, one
%! % channel's scale) makes a kind of its own. Every section still reads
%! % as the library describes it, in the order asked.
%! f = [tempname() '.cfs'];
%! h = tolvexan ('cfsCreateCFSFile', f, 'kinds', 1024, 2, 0, 0);
%! for c = 0:1
%!   tolvexan ('cfsSetFileChan', h, c, sprintf ('c%d', c), 'mV', 's', 2, 0, 2, 0);
%! end
%! %       ch 0: yScale yOffset xOffset  ch 1: yScale yOffset
%! desc = [1   0   0   2   0;
%!         1   0   0   2   0;
%!         1   0   0   2   -0;
%!         1   0   NaN 2   0;
%!         1   0   0   2   -0;
%!         1   0   0   3   0];
%! for s = 1:rows (desc)
%!   r = tolvexan ('cfsWriteData', h, 0, 0, 2, [1 2 3 4 5 6] * s);
%!   tolvexan ('cfsSetDSChan', h, 0, 0, 0, 3, desc(s, 1), desc(s, 2), 1e-3, desc(s, 3));
%!   tolvexan ('cfsSetDSChan', h, 1, 0, 6, 3, desc(s, 4), desc(s, 5), 1e-3, 0);
%!   r = tolvexan ('cfsInsertDS', h, 0, 0);
%! end
%! r = tolvexan ('cfsCloseFile', h);
%! bits = @(c) typecast ([c.points, c.yScale, c.yOffset, c.xScale, c.xOffset, c.startOffset], 'uint64');
%! order = [6 3 5 1 2 4];
%! info = cfsinfo (f);
%! d = cfsread (f, 'sections', order);
%! h = tolvexan ('cfsOpenFile', f, 0, 0);
%! for s = 1:rows (desc)
%!   for k = 1:2
%!     [start, points, ys, yo, xs, xo] = tolvexan ('cfsGetDSChan', h, k - 1, s);
%!     want = typecast ([points, ys, yo, xs, xo, start], 'uint64');
%!     label = sprintf ('section %d channel %d', s, k - 1);
%!     assert_same (bits (info.sections(s).channels(k)), want, label);
%!     assert_same (bits (d.sections(order == s).channels(k)), want, [label ', chosen']);
%!   end
%! end
%! r = tolvexan ('cfsCloseFile', h);
%! delete (f);
%! assert_same (1 / info.sections(3).channels(2).yOffset, -Inf, 'the sign of a zero');
%! assert_same (size (info.sections(1).channels), [1 2], 'a row of the channels');
