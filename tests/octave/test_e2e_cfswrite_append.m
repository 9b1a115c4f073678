% cfswrite(file, d, 'append', true) adds d's sections to an existing file,
% through a copy that replaces the file only when complete; a file whose
% channels or section variables differ from d's is refused as it is.

%!test
%! fx = e2e_fixture ();
%! f = [tempname() '.cfs'];
%! unwind_protect
%!   e2e_write (f, fx);
%!   before = cfsread (f);
%!   more = cfsread (f, 'sections', [3 1]);
%!   cfswrite (f, more, 'append', true);
%!   after = cfsread (f);
%!   assert (numel (after.sections) == 5);
%!   skip = {'sections'};
%!   assert (isequal (rmfield (after, skip), rmfield (before, skip)), 'description changed');
%!   assert (isequal (after.sections(1:3), before.sections));
%!   for i = 1:2
%!     got = after.sections(3 + i);
%!     want = more.sections(i);
%!     assert (got.number == 3 + i);
%!     assert (isequal (rmfield (got, 'number'), rmfield (want, 'number')), sprintf ('appended %d', i));
%!   end
%! unwind_protect_cleanup
%!   delete (f);
%! end_unwind_protect

%!test
%! % Sections written by cfswrite itself, appended in the short form.
%! f = [tempname() '.cfs'];
%! unwind_protect
%!   cfswrite (f, {[1; 2; 3]}, 'names', {'v'}, 'dataType', 'int16', 'interval', 0.5);
%!   cfswrite (f, {[4; 5], (6:10)'}, 'names', {'v'}, 'dataType', 'int16', 'interval', 0.5, ...
%!             'append', true);
%!   r = cfsread (f);
%!   assert (isequal (cellfun (@(c) numel (c{1}), {r.sections.data}), [3 2 5]));
%!   assert (max (abs (r.sections(3).data{1} - (6:10)')) <= r.sections(3).channels.yScale / 2);
%! unwind_protect_cleanup
%!   delete (f);
%! end_unwind_protect

%!test
%! % Other channels or section variables: an error, and the file as it was.
%! fx = e2e_fixture ();
%! f = [tempname() '.cfs'];
%! unwind_protect
%!   e2e_write (f, fx);
%!   fid = fopen (f); bytes = fread (fid, Inf, 'uint8=>uint8'); fclose (fid);
%!   d = cfsread (f, 'sections', 1);
%!   renamed = d; renamed.channels(2).name = 'Other';
%!   retyped = d; retyped.channels(3).dataType = 6;
%!   fewer = cfsread (f, 'sections', 1, 'channels', [0 1]);
%!   novars = d; novars.sectionVars = novars.sectionVars(1:2);
%!   units = d; units.channels(1).yUnits = 'V';
%!   for c = {renamed, retyped, fewer, novars, units}
%!     err = [];
%!     try
%!       cfswrite (f, c{1}, 'append', true);
%!     catch err
%!     end
%!     assert (! isempty (err) && strcmp (err.identifier, 'tolvexan:mismatch'));
%!     fid = fopen (f); now = fread (fid, Inf, 'uint8=>uint8'); fclose (fid);
%!     assert (isequal (now, bytes), 'file changed');
%!     [folder, name] = fileparts (f);
%!     assert (isempty (dir (fullfile (folder, ['.' name '*']))), 'temporary file left');
%!   end
%! unwind_protect_cleanup
%!   delete (f);
%! end_unwind_protect
