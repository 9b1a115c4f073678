% cfsverify and the module's report of damaged bytes (-12), against the
% project's library: a clean file passes, a flipped bit in one section's
% samples names that section and channel while the others still read, a
% flipped cell count in a page no read touches is found in the file's
% structure without write access, and a file of version 1 verifies as one
% without checksums, or with some where an edit gave them.

%!function [f, samples] = write_three (f)
%!  % Three sections of int16 channel 0 and single channel 1; the samples
%!  % of section s are 1000 * s + (1:2000) and their quarters.
%!  samples = cell (1, 3);
%!  d = struct ('sections', struct ('data', cell (1, 3)));
%!  d.channels = struct ('name', {'Vm', 'Im'}, 'yUnits', {'mV', 'pA'}, 'xUnits', {'s', 's'}, ...
%!                       'dataType', {2, 5});
%!  for s = 1:3
%!    x = int16 (10000 * s + (1:2000))';
%!    samples{s} = x;
%!    y = single (x) / 4;
%!    d.sections(s).data = {x, y};
%!  end
%!  d.raw = true;
%!  cfswrite (f, d);
%!endfunction

%!function flip_at (f, bytes)
%!  % Flips one bit of each place in the file that holds these bytes.
%!  fid = fopen (f, 'r');
%!  all = fread (fid, Inf, 'uint8=>uint8')';
%!  fclose (fid);
%!  at = strfind (char (all), char (bytes(:)'));
%!  assert (! isempty (at), 'bytes not found');
%!  fid = fopen (f, 'r+');
%!  for i = at
%!    fseek (fid, i - 1, 'bof');
%!    fwrite (fid, bitxor (all(i), uint8 (8)), 'uint8');
%!  end
%!  fclose (fid);
%!endfunction

%!test
%! f = [tempname() '.cfs'];
%! write_three (f);
%! r = cfsverify (f);
%! assert_same (fieldnames (r)', {'file', 'version', 'checksums', 'summed', 'structure', 'damaged'});
%! assert_same (r.file, f, 'file');
%! assert_same (r.version, 2, 'version');
%! assert_same (r.checksums, true, 'checksums');
%! assert_same (r.summed, 'all', 'summed');
%! assert_same (r.structure, 'sound', 'structure');
%! assert (isempty (r.damaged) && isstruct (r.damaged), 'damage in a clean file');
%! out = evalc ('cfsverify (f)');
%! assert (! isempty (strfind (out, 'no damage found')), out);
%! delete (f);

%!test
%! f = [tempname() '.cfs'];
%! [~, samples] = write_three (f);
%! x = samples{2};
%! flip_at (f, typecast (x(501:520), 'uint8'));
%! r = cfsverify (f);
%! assert_same (numel (r.damaged), 1, 'damaged sections');
%! assert_same (r.structure, 'sound', 'structure');
%! assert_same (r.damaged.section, 2, 'section');
%! assert (any (r.damaged.channels == 0), 'channel 0 not named');
%! assert_same (r.damaged.what, 'samples', 'what');
%! out = evalc ('cfsverify (f)');
%! assert (! isempty (strfind (out, 'section 2 damaged')), out);
%! % The module: the piece warns that its bytes fail their checksum,
%! % delivers none of them, and cfsFileError records -12.
%! h = tolvexan ('cfsOpenFile', f, 0, 0);
%! [~, ~, ~, ~] = tolvexan ('cfsFileError');
%! lastwarn ('');
%! state = warning ('off', 'all');
%! data = tolvexan ('cfsGetChanData', h, 0, 2, 0, 2000, 2);
%! warning (state);
%! [said] = lastwarn ();
%! [rec, hh, op, code] = tolvexan ('cfsFileError');
%! assert_same ([rec hh op code], [1 h 20 -12], 'recorded');
%! assert (all (data == 0 | data == double (x)), 'a damaged sample read as good');
%! assert (! isequal (data, double (x)), 'the damaged piece was delivered');
%! % Sections 1 and 3 still read whole.
%! for s = [1 3]
%!   y = tolvexan ('cfsGetChanData', h, 0, s, 0, 2000, 2);
%!   assert_same (y, double (samples{s}), sprintf ('section %d', s));
%! end
%! assert_same (tolvexan ('cfsCloseFile', h), 0, 'close');
%! % cfsread fails on section 2, naming it and the channel, with what the
%! % library records for the piece, and reads the others.
%! for raw = [false true]
%!   err = [];
%!   try
%!     evalc ('cfsread (f, ''raw'', raw)');
%!   catch err
%!   end
%!   assert (! isempty (err), 'cfsread of a damaged section gave no error');
%!   assert_same (err.identifier, 'tolvexan:damaged', 'identifier');
%!   assert_same (err.message, sprintf (['cannot read channel 0 of data section 2 of ''%s'': ' ...
%!                                       'its stored bytes fail their checksum (-12)'], f), 'message');
%!   [rec, ~, op, code] = tolvexan ('cfsFileError');
%!   assert_same ([rec op code], [1 20 -12], 'recorded');
%! end
%! d = cfsread (f, 'sections', [1 3]);
%! assert_same (d.sections(2).data{1}, double (samples{3}), 'section 3 by cfsread');
%! delete (f);

%!test
%! % The warning's text, from a read that answers -12 itself.
%! f = [tempname() '.cfs'];
%! [~, samples] = write_three (f);
%! flip_at (f, typecast (samples{3}(1:20), 'uint8'));
%! h = tolvexan ('cfsOpenFile', f, 0, 0);
%! lastwarn ('');
%! state = warning ('off', 'all');
%! warning ('on', 'all');
%! evalc ('[~] = tolvexan (''cfsReadData'', h, 3, 0, 100, 2);');
%! warning (state);
%! assert_same (lastwarn (), ['An error has occurred during reading the channel data! ' ...
%!                            'Stored bytes fail their checksum (-12): the file is damaged there.'], ...
%!              'warning');
%! [~, ~, ~, ~] = tolvexan ('cfsFileError');
%! [~] = tolvexan ('cfsCloseFile', h);
%! delete (f);

%!test
%! % The count of cells of the section_channel table's root page, a page
%! % that a file opened to read leaves to the reads that touch it: the
%! % check of every page finds it, and nothing is written.
%! f = [tempname() '.cfs'];
%! write_three (f);
%! [page, bytes] = root_page (f, 'section_channel');
%! fid = fopen (f, 'r+');
%! fseek (fid, (page - 1) * bytes + 4, 'bof');
%! b = fread (fid, 1, 'uint8=>uint8');
%! fseek (fid, (page - 1) * bytes + 4, 'bof');
%! fwrite (fid, bitxor (b, uint8 (1)), 'uint8');
%! fclose (fid);
%! fid = fopen (f, 'r');
%! before = fread (fid, Inf, 'uint8=>uint8');
%! fclose (fid);
%! r = cfsverify (f);
%! assert_same (r.structure, 'damaged', 'structure');
%! assert (! isempty (r.damaged), 'a damaged structure reported as no damage');
%! assert_same ([r.damaged(1).section r.damaged(1).channels], [], 'structure entry');
%! assert_same (r.damaged(1).what, 'structure', 'what');
%! assert_same ([r.version r.checksums], [2 1], 'version, checksums');
%! out = evalc ('cfsverify (f)');
%! assert (! isempty (strfind (out, 'structure damaged')), out);
%! assert (isempty (strfind (out, 'no damage found')), out);
%! [rec, ~, ~, ~] = tolvexan ('cfsFileError');
%! assert_same (rec, 0, 'a refusal left recorded');
%! fid = fopen (f, 'r');
%! after = fread (fid, Inf, 'uint8=>uint8');
%! fclose (fid);
%! assert (isequal (after, before), 'the file changed');
%! delete (f);

%!test
%! % A file of version 1 (written by 0.2.0): read, verified, no checksums.
%! here = fileparts (file_in_loadpath ('assert_same.m'));
%! f = [tempname() '.cfs'];
%! copyfile (fullfile (here, '..', 'fixtures', 'v1_small.cfs'), f);
%! r = cfsverify (f);
%! assert_same (r.version, 1, 'version');
%! assert_same (r.checksums, false, 'checksums');
%! assert_same (r.summed, 'none', 'summed');
%! assert_same (r.structure, 'sound', 'structure');
%! assert (isempty (r.damaged), 'damage in the fixture');
%! out = evalc ('cfsverify (f)');
%! assert (! isempty (strfind (out, 'without checksums')), out);
%! d = cfsread (f);
%! assert_same (d.sections(3).data{1}, 0.5 * (3000 + (0:29)'), 'samples of section 3');
%! % An edit of section 2's bytes gives that section checksums, the others
%! % none: some, and still version 1.
%! h = tolvexan ('cfsOpenFile', f, 1, 0);
%! assert (h >= 0, 'open to edit');
%! assert_same (tolvexan ('cfsWriteData', h, 2, 0, 2, 7777), 0, 'write');
%! assert_same (tolvexan ('cfsCloseFile', h), 0, 'close');
%! r = cfsverify (f);
%! assert_same ([r.version r.checksums], [1 0], 'version, checksums');
%! assert_same (r.summed, 'some', 'summed');
%! assert (isempty (r.damaged), 'damage after the edit');
%! out = evalc ('cfsverify (f)');
%! assert (! isempty (strfind (out, 'some sections only')), out);
%! delete (f);

%!error id=tolvexan:open cfsverify ('/nonexistent/x.cfs')
%!error <usage> cfsverify ()
